#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/quiet against load averages written to a file: a busy machine is
# refused with every reason named, a quiet one passes, an unreadable file is
# an error of its own, and the bounds are the ones set in the environment.
#
#   quiet_test.sh SOURCE_DIR
set -uo pipefail
quiet=$1/bench/quiet
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# loadavg | environment | status | standard error (a part of it; "" for none)
cases=(
  "0.20 0.30 0.40 1/300 99|                                   |0|"
  "0.20 0.30 0.40 2/300 99|                                   |0|"
  "1.00 0.30 0.40 2/300 99|                                   |0|"
  "1.01 0.30 0.40 1/300 99|                                   |1|the machine is busy: the load average over the last minute is 1.01 (bound 1.0)"
  "0.20 0.30 0.40 3/300 99|                                   |1|the machine is busy: 2 other tasks are runnable (bound 1)"
  "36.76 28.46 28.44 41/628 24427|                            |1|is 36.76 (bound 1.0); 40 other tasks are runnable (bound 1)"
  "3.50 0.30 0.40 5/300 99|BENCH_MAX_LOAD=4 BENCH_MAX_RUNNABLE=4|0|"
  "3.50 0.30 0.40 6/300 99|BENCH_MAX_LOAD=4 BENCH_MAX_RUNNABLE=4|1|5 other tasks are runnable (bound 4)"
  "not a load average|                                        |2|does not read as a load average"
)
for c in "${cases[@]}"; do
  IFS='|' read -r loadavg environment want_status want_err <<<"$c"
  echo "$loadavg" >"$dir/loadavg"
  # shellcheck disable=SC2086 # the environment is words to split
  env BENCH_LOADAVG="$dir/loadavg" $environment bash "$quiet" 2>"$dir/err"
  status=$?
  err=$(cat "$dir/err")
  if [ "$status" != "$want_status" ] ||
    { [ -z "$want_err" ] && [ -n "$err" ]; } ||
    { [ -n "$want_err" ] && [[ $err != *"$want_err"* ]]; }; then
    echo "FAIL: loadavg '$loadavg' ${environment// /}: status $status (want $want_status)," \
      "stderr '$err' (want '$want_err')"
    failed=1
  fi
done
exit "$failed"
