#!/usr/bin/env bash
# Times `mdbtool export` beside `mdb-export` (Debian mdbtools) on the same table, in one run, and
# prints both figures and their ratio. Both write CSV to /dev/null; process start-up is included
# for both, so run enough repetitions for the table's size to dominate.
#   bench/scan-vs-mdb-export.sh MDBTOOL [FILE TABLE] [REPETITIONS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mdbtool="${1:?path to the mdbtool binary}"
file="${2:-$here/../../shared/fixtures/access-made/V2000/compIndexTestV2000.mdb}"
table="${3:-Table1}"
reps="${4:-50}"
command -v mdb-export >/dev/null || { echo "mdb-export not installed (Debian package mdbtools)" >&2; exit 2; }
[ -f "$file" ] || { echo "no such file: $file" >&2; exit 2; }

rows=$("$mdbtool" export "$file" "$table" | tail -n +2 | wc -l)
time_of() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$reps"); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / reps / 1000))  # microseconds per export
}
ours=$(time_of "$mdbtool" export "$file" "$table")
theirs=$(time_of mdb-export "$file" "$table")
echo "table $table of $(basename "$file"): $rows rows, $reps exports each"
echo "mdbtool export: ${ours} us per export ($((rows * 1000000 / (ours > 0 ? ours : 1))) rows/s)"
echo "mdb-export:     ${theirs} us per export ($((rows * 1000000 / (theirs > 0 ? theirs : 1))) rows/s)"
awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "mdb-export / mdbtool time ratio: %.2f\n", a / (b > 0 ? b : 1) }'
