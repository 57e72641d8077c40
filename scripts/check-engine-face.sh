#!/bin/sh
# The engine's public face: code outside src/mdb includes only the headers at the top level of
# src/mdb/, and no engine-internal header includes the public Database or Table (the internals
# share types with callers through small public headers that depend on nothing internal).
# Run from the source root; prints each offending line and fails when there is one.
status=0
if grep -rnE '#include "mdb/(internal|write|index|keys|testing)/' src/data src/registers src/reports src/app tools bench; then
  echo "outside code includes an engine-internal header" >&2
  status=1
fi
if grep -rnE '#include "mdb/(database|table|database_writer|database_creator|table_creator|journal_recovery|index_check)\.h"' \
    src/mdb/internal src/mdb/write src/mdb/index src/mdb/keys --include='*.h'; then
  echo "an engine-internal header includes a public one" >&2
  status=1
fi
exit $status
