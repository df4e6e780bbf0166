#!/bin/sh
# One short libFuzzer run, as ctest runs each target: new inputs go to WORK, a
# corpus in the build, never into the seeds.
# Usage: fuzz_briefly.sh FUZZER WORK SEEDS
set -eu
mkdir -p "$2"
exec "$1" "$2" "$3" -max_total_time=25 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
