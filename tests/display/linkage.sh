#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program opens SDL2 only when it plots, so it must not need it to start.
# Usage: linkage.sh TRENDLN DISPLAY_CHECK
set -euo pipefail
trendln=$1
. "$(dirname "$0")/common.sh"
need readelf
needed=$(readelf -d "$trendln" | grep NEEDED || true)
[ -n "$needed" ] || fail "readelf shows no NEEDED entries of $trendln"
if grep -qi sdl <<<"$needed"; then fail "$trendln needs SDL2: $needed"; fi
echo "PASS: linkage"
