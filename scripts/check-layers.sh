#!/usr/bin/env bash
# The layers below src/ lean on the ones under them only: the engine (mdb), then data, then the
# widget kit; the registers and the reports side by side above them, neither reading the other
# (the registers hand the reports a plain value of what they show); the program (app) on top.
# A file that includes a header of a layer above its own, or of the layer beside it, fails the
# check, naming the file and the line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
layers=(mdb data widgets registers reports app)
rank() {
  case "$1" in
    mdb) echo 0 ;; data) echo 1 ;; widgets) echo 2 ;; registers | reports) echo 3 ;; app) echo 4 ;; *) echo -1 ;;
  esac
}
status=0
for layer in "${layers[@]}"; do
  mine=$(rank "$layer")
  while IFS= read -r hit; do
    included=${hit#*#include \"}
    included=${included%%/*}
    theirs=$(rank "$included")
    if [ "$theirs" -gt "$mine" ] || { [ "$theirs" -eq "$mine" ] && [ "$included" != "$layer" ]; }; then
      echo "layer $layer includes the layer $included, above or beside it: ${hit#"$root"/}"
      status=1
    fi
  done < <(grep -rHn '^#include "[a-z_]*/' "$root/src/$layer" --include='*.h' --include='*.cpp' || true)
done
[ "$status" -eq 0 ] && echo "every layer includes only itself and the layers below it"
exit "$status"
