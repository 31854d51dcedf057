#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cmake --install into a scratch prefix: the programs and their man pages land
# where a user looks for them, and the page reads without troff warnings.
# Usage: install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in trendln dataprep; do
  [ -x "$prefix/bin/$program" ] || { echo "FAIL: no bin/$program" >&2; exit 1; }
  page="$prefix/share/man/man1/$program.1"
  [ -f "$page" ] || { echo "FAIL: no share/man/man1/$program.1" >&2; exit 1; }
  "$prefix/bin/$program" --version | grep -q "^$program" ||
    { echo "FAIL: $program --version" >&2; exit 1; }
  if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || { echo "FAIL: troff warnings in $program.1: $warnings" >&2; exit 1; }
  fi
done
echo "PASS: install"
