#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cmake --install into a scratch prefix: the program and its man page land
# where a user looks for them, and the page reads without troff warnings.
# Usage: install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/trendln" ] || { echo "FAIL: no bin/trendln" >&2; exit 1; }
page="$prefix/share/man/man1/trendln.1"
[ -f "$page" ] || { echo "FAIL: no share/man/man1/trendln.1" >&2; exit 1; }
"$prefix/bin/trendln" --version | grep -q '^trendln ' || { echo "FAIL: --version" >&2; exit 1; }
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "FAIL: troff warnings: $warnings" >&2; exit 1; }
fi
echo "PASS: install"
