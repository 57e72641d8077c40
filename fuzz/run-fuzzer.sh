#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds, one job, no single allocation over 256 MB.
#   fuzz/run-fuzzer.sh BUILD_DIR [SECONDS] [TARGET]
# TARGET is mdb_fuzzer (file images; default), mdb_codec_fuzzer (row and text codecs) or
# mdb_ops_fuzzer (write operations on an in-memory database). Each reads its seed folder in the
# repository; new inputs go to a scratch folder under the build directory. The file-image target
# also reads the Access-made sample files where they lie (nothing from them is copied here).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build directory with the fuzz targets}"
seconds="${2:-600}"
target="${3:-mdb_fuzzer}"
case "$target" in
  mdb_fuzzer)       seeds=("$here/corpus"); max_len=262144 ;;
  mdb_codec_fuzzer) seeds=("$here/corpus-codec"); max_len=4096 ;;
  mdb_ops_fuzzer)   seeds=("$here/corpus-ops"); max_len=2048 ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
work="$build/fuzz-work/$target"
mkdir -p "$work/corpus" "$work/artifacts"
if [ "$target" = mdb_fuzzer ]; then
  fixtures="$here/../../shared/fixtures/access-made"
  for d in V1997 V2000 empty; do
    [ -d "$fixtures/$d" ] && seeds+=("$fixtures/$d")
  done
fi
# What a hostile input can make the engine ask for is held to 256 MB an allocation. The process as
# a whole may take more: libFuzzer keeps every input it adds in memory, and with file images of up
# to 256 KB that alone passed 256 MB within a minute of the reader's run (an "out-of-memory" with
# an empty input). A small quarantine keeps ASan's own share down (its default alone is 256 MB).
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=32:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$build/fuzz/$target" "$work/corpus" "${seeds[@]}" \
  -max_total_time="$seconds" -max_len="$max_len" -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=20 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1
