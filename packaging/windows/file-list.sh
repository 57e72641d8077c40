#!/usr/bin/env bash
# Writes the installer's file lists from the deployed folder, so that the uninstaller deletes
# exactly what was installed and nothing else, even when the folder chosen holds other files:
#   file-list.sh SOURCE_DIR INSTALL_NSH UNINSTALL_NSH      (run by register.nsi through !system)
set -euo pipefail
src="$(cd "$1" && pwd)"
cd "$src"
mapfile -t files < <(find . -type f -printf '%P\n' | sort)
mapfile -t dirs < <(find . -mindepth 1 -type d -printf '%P\n' | sort -r)
[ ${#files[@]} -gt 0 ] || { echo "file-list: $src is empty" >&2; exit 1; }
win() { printf '%s' "${1//\//\\}"; }
{
  for d in "" "${dirs[@]}"; do
    echo "SetOutPath \"\$INSTDIR${d:+\\$(win "$d")}\""
    for f in "${files[@]}"; do
      [ "$(dirname "$f")" = "${d:-.}" ] && echo "File \"$src/$f\""
    done
  done
  echo 'SetOutPath "$INSTDIR"'
} > "$2"
{
  for f in "${files[@]}"; do echo "Delete \"\$INSTDIR\\$(win "$f")\""; done
  for d in "${dirs[@]}"; do echo "RMDir \"\$INSTDIR\\$(win "$d")\""; done
} > "$3"
