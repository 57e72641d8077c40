#!/usr/bin/env bash
# Runs the libFuzzer target for a number of seconds. The seed corpus is the Access-made sample
# files, read where they lie (nothing from them is copied into the project); new inputs go to a
# scratch folder under the build directory, the repository's small corpus is read as well.
#   fuzz/run-fuzzer.sh BUILD_DIR [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build directory with mdb_fuzzer}"
seconds="${2:-600}"
fixtures="$here/../../shared/fixtures/access-made"
work="$build/fuzz-work"
mkdir -p "$work/corpus" "$work/artifacts"
seeds=("$here/corpus")
for d in V1997 V2000 empty; do
  [ -d "$fixtures/$d" ] && seeds+=("$fixtures/$d")
done
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$build/fuzz/mdb_fuzzer" "$work/corpus" "${seeds[@]}" \
  -max_total_time="$seconds" -max_len=4194304 -rss_limit_mb=2048 -timeout=20 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1
