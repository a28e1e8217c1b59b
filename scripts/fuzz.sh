#!/usr/bin/env bash
# Runs every fuzz target of a sanitizer build for a set time, all at once.
#   scripts/fuzz.sh BUILD SECONDS          new inputs stay in a scratch folder
#   scripts/fuzz.sh BUILD SECONDS --keep   new inputs join fuzz/corpus/<target>
# A crash leaves its input in BUILD/fuzz-crashes/ and fails the run.
set -eu
build=$1
seconds=$2
keep=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
crashes="$build/fuzz-crashes"
logs="$build/fuzz-logs"
mkdir -p "$crashes" "$logs"
scratch=$(mktemp -d /tmp/tolvern-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

pids=()
targets=()
for corpus in "$root"/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  program="$build/fuzz/$target"
  [ -x "$program" ] || { echo "fuzz: $program is missing"; exit 1; }
  dirs=("$corpus")
  if [ "$keep" != "--keep" ]; then
    mkdir -p "$scratch/$target"
    dirs=("$scratch/$target" "$corpus")
  fi
  "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$crashes/$target-" "${dirs[@]}" > "$logs/$target.log" 2>&1 &
  pids+=($!)
  targets+=("$target")
done

failed=0
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$target.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $target: $runs runs in ${seconds} s, no crash"
  else
    failed=1
    echo "fuzz: $target FAILED; its log:"
    tail -n 40 "$logs/$target.log"
  fi
done
exit $failed
