#!/bin/sh
# smoke.sh TARGET SEEDS WORK SECONDS [FLAG...]: runs a fuzz target over its
# seed corpus, each seed whole, then fuzzes for SECONDS at a fixed seed; the
# flags (a dictionary, the target's own options) go to the fuzzing after the
# defaults, so they may change them (a -max_len would cut the seeds there). New inputs go to WORK/corpus (the
# seeds are only read), anything found to WORK/artifacts; status 0 when
# nothing was found. An input is a hang after 25 s, which a loaded machine
# does not reach by mere slowness.
set -e
target=$1 seeds=$2 work=$3 seconds=$4
shift 4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
[ -d "$seeds" ] || { echo "smoke.sh: no seed corpus at $seeds" >&2; exit 1; }
export UBSAN_OPTIONS=print_stacktrace=1
status=0
# Files named on the command line run whole, whatever the flags.
find "$seeds" -type f -exec "$target" -rss_limit_mb=1024 -timeout=25 -artifact_prefix="$work/artifacts/" {} + \
  >"$work/seeds.log" 2>&1 || { tail -n 25 "$work/seeds.log"; echo "smoke.sh: a seed fails" >&2; exit 1; }
"$target" -seed=1 -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=25 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$seeds" >"$work/log" 2>&1 || status=$?
tail -n 25 "$work/log"
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
  echo "smoke.sh: $(basename "$target") found a fault; reproducer(s):" >&2
  ls "$work/artifacts" >&2
  exit 1
fi
