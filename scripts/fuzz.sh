#!/usr/bin/env bash
# Builds the readers' libFuzzer harnesses (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each over its seeds in fuzz/seeds/<harness>/ for a while. Exits non-zero when a harness
# finds a fault; the input that shows it is left in build/fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [HARNESS ...]   SECONDS per harness (default 10); every harness
#                                             when none is named, e.g. scripts/fuzz.sh 600 xlsx
#   QLK_FUZZ_PARALLEL   how many harnesses run at once (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"
shift || true
case "$seconds" in '' | *[!0-9]*) echo "fuzz.sh: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;; esac
parallel="${QLK_FUZZ_PARALLEL:-1}"

source scripts/ccache-env.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "${QLK_JOBS:-$(nproc)}" --target qlk_fuzzers

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for folder in fuzz/seeds/*/; do harnesses+=("$(basename "$folder")"); done
fi

mkdir -p build/fuzz/findings build/fuzz/logs
# Leak reports are off as in the sanitizer tests: libraries under the readers keep some
# allocations for the life of the process.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
  local name="$1" corpus="build/fuzz/corpus/$1"
  mkdir -p "$corpus"
  if "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -max_len=262144 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" "$corpus" "fuzz/seeds/$name" \
    >"build/fuzz/logs/$name.log" 2>&1; then
    echo "fuzz.sh: $name ran clean for ${seconds} s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
      "build/fuzz/logs/$name.log" | grep -o '[0-9]*$') inputs)"
  else
    echo "fuzz.sh: $name FOUND A FAULT; its log: build/fuzz/logs/$name.log" >&2
    tail -n 40 "build/fuzz/logs/$name.log" >&2
    return 1
  fi
}

failed=0
running=0
for name in "${harnesses[@]}"; do
  if [ ! -x "build/fuzz/fuzz/fuzz_$name" ]; then
    echo "fuzz.sh: no harness named '$name'" >&2
    failed=1
    continue
  fi
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
