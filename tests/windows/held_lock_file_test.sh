#!/usr/bin/env bash
# A school file whose lock file another program holds is refused for writing, byte for byte
# unchanged, whether the holder is a Windows program (our lock_file_holder, as Jet holds it) or a
# Linux process with an fcntl lock; a lock file that nobody holds does not block.
#   held_lock_file_test.sh RUN_UNDER_WINE MDBTOOL_EXE LOCK_FILE_HOLDER_EXE
set -euo pipefail
wine="$1" mdbtool="$2" holder="$3"
dir="$(mktemp -d)"
holder_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

db="$dir/school.mdb"
"$wine" "$mdbtool" create "$db" --format jet4 >/dev/null
echo '{"name": "t", "columns": [{"name": "n", "type": "text", "size": 20}]}' > "$dir/schema.json"
"$wine" "$mdbtool" create-table "$db" "$dir/schema.json" >/dev/null
insert() { echo "{\"n\": \"$1\"}" | "$wine" "$mdbtool" insert "$db" t 2>"$dir/insert.err"; }
insert first >/dev/null || fail "the first insert failed: $(cat "$dir/insert.err")"

# Starts a holder reading from a FIFO that this shell keeps open, and waits for its "held".
start_holder() {
  rm -f "$dir/hold" "$dir/holder.out"
  mkfifo "$dir/hold"
  "$@" < "$dir/hold" > "$dir/holder.out" 2>&1 &
  holder_pid=$!
  exec 3>"$dir/hold"
  for _ in $(seq 1 300); do
    grep -q held "$dir/holder.out" 2>/dev/null && return 0
    kill -0 "$holder_pid" 2>/dev/null || fail "the holder ended: $(cat "$dir/holder.out")"
    sleep 0.1
  done
  fail "the holder never held the lock file"
}
stop_holder() {
  exec 3>&-
  wait "$holder_pid" || true
  holder_pid=""
}
expect_refused() {
  local before after
  before="$(sha256sum < "$db")"
  if insert "$1" >/dev/null; then fail "$2: the insert was not refused"; fi
  grep -q "another program has it open" "$dir/insert.err" || fail "$2: refused for another reason: $(cat "$dir/insert.err")"
  after="$(sha256sum < "$db")"
  [ "$before" = "$after" ] || fail "$2: the file changed although the write was refused"
  echo "ok: $2: refused, file unchanged"
}

start_holder "$wine" "$holder" "$db"
expect_refused second "held by a Windows program"
stop_holder

[ -f "$dir/school.ldb" ] || fail "the holder left no lock file"
insert third >/dev/null || fail "a lock file nobody holds blocked the write: $(cat "$dir/insert.err")"
echo "ok: a left-over lock file does not block"

# A Linux process holding an fcntl lock on Jet's first user slot of the lock file.
start_holder perl -e '
  use Fcntl;
  open(my $f, "+<", $ARGV[0]) or die "open: $!";
  my $lock = pack("s s x4 q q l x4", F_WRLCK, 0, 0x10000001, 1, 0);
  fcntl($f, F_SETLK, $lock) or die "lock: $!";
  $| = 1; print "held\n"; <STDIN>;' "$dir/school.ldb"
expect_refused fourth "held by a Linux process"
stop_holder

insert fifth >/dev/null || fail "the write failed after the Linux process let go: $(cat "$dir/insert.err")"
"$wine" "$mdbtool" check "$db" >/dev/null || fail "check failed on the result"
rows="$("$wine" "$mdbtool" export "$db" t | tr -d '\r"' | tail -n +2 | sort | tr '\n' ' ')"
[ "$rows" = "fifth first third " ] || fail "rows after the test: $rows"
echo "ok: rows first, third, fifth; check passes"
