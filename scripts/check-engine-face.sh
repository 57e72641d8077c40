#!/bin/sh
# The engine's public face, held three ways:
#  1. every header at the top level of src/mdb compiles on its own, and nothing it pulls in,
#     however indirectly, lies in an engine-internal folder: what a caller includes is all it
#     needs, and no internal type leaks through to it;
#  2. code outside src/mdb includes only those top-level headers;
#  3. no engine-internal header includes the public Database, Table or writer faces (the internals
#     share types with callers through small public headers that depend on nothing internal).
# Run from the source root; prints each offence and fails when there is one.
# CXX names the compiler (default c++); ENGINE_FACE_FLAGS adds flags (default: ICU's, from pkg-config).
root=$(pwd -P)
cxx=${CXX:-c++}
if [ -z "${ENGINE_FACE_FLAGS+set}" ]; then
  ENGINE_FACE_FLAGS=$(pkg-config --cflags icu-uc icu-i18n 2>/dev/null)
fi
internal="$root/src/mdb/(internal|write|index|keys|testing|posix|windows)/"
status=0

for header in "$root"/src/mdb/*.h; do
  # -H lists every header the compiler opens, one per line, indented by include depth.
  # shellcheck disable=SC2086
  if ! trace=$("$cxx" -std=c++20 -fsyntax-only -H -I"$root/src" $ENGINE_FACE_FLAGS -x c++ "$header" 2>&1); then
    printf '%s\n' "$trace" >&2
    echo "${header#"$root"/} does not compile on its own" >&2
    status=1
    continue
  fi
  leaked=$(printf '%s\n' "$trace" | sed -n 's/^\.\{1,\} //p' | xargs -r -d '\n' realpath -m -- | grep -E "^$internal" | sort -u)
  if [ -n "$leaked" ]; then
    echo "${header#"$root"/} reaches engine-internal headers:" >&2
    printf '  %s\n' $leaked >&2
    status=1
  fi
done

if grep -rnE '#[[:space:]]*include[[:space:]]*["<](\.\./)*(src/)?mdb/(internal|write|index|keys|testing|posix|windows)/' \
    src/data src/registers src/reports src/app tools bench; then
  echo "outside code includes an engine-internal header" >&2
  status=1
fi
if grep -rnE '#include "mdb/(database|table|database_writer|database_creator|table_creator|journal_recovery|index_check)\.h"' \
    src/mdb/internal src/mdb/write src/mdb/index src/mdb/keys --include='*.h'; then
  echo "an engine-internal header includes a public one" >&2
  status=1
fi
exit $status
