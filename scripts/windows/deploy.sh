#!/usr/bin/env bash
# The folder that is installed on Windows, from a Windows build:
#   scripts/windows/deploy.sh BUILD_DIR OUT_DIR
# OUT_DIR gets the four programs, exactly the DLLs they and the Qt plugins load (followed through
# their import tables, as Qt 6.4 has no windeployqt), the plugins, qt.conf and Qt's Arabic
# translation; everything stripped. OUT_DIR is emptied first.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
out="$2"

# The ICU and Qt the build was configured against (the toolchain file caches ICU_ROOT as CACHE/icu).
deps="$(sed -n 's/^ICU_ROOT:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null | head -1 || true)"
deps="${deps:+$(dirname "$deps")}"
deps="${deps:-${REGISTER_WINDOWS_DEPS:-$HOME/.cache/register-windows}}"
[ -d "$deps/qt/bin" ] && [ -d "$deps/icu/bin" ] || { echo "deploy: no Windows ICU and Qt in $deps" >&2; exit 1; }

# The posix-thread runtime: its libstdc++ differs from the win32 one and must match the compiler's.
gcc_runtime="$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | sort -V | tail -1)"
search=("$deps/icu/bin" "$deps/qt/bin" "$gcc_runtime" /usr/x86_64-w64-mingw32/lib)
# Windows' own DLLs are not shipped. Wine's copies of them tell them apart from a DLL we forgot.
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
[ -d "$system_dlls" ] || { echo "deploy: $system_dlls missing (package wine64)" >&2; exit 1; }

programs=(register.exe mdbtool.exe register-report.exe make-demo.exe)
# qwindows draws every window; register-report runs offscreen where no DISPLAY is set, as on
# Windows; the Vista style gives the native look.
plugins=(platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll)

rm -rf "$out"
mkdir -p "$out/platforms" "$out/styles" "$out/translations"
out="$(cd "$out" && pwd)"
# Found by name: the tools do not all land in a folder of their own name. The tests' Wine prefix,
# CMake's compiler checks and OUT_DIR itself (it may lie inside the build) are passed over.
for p in "${programs[@]}"; do
  mapfile -t found < <(find "$build" \( -name CMakeFiles -o -name wine-prefix -o -path "$out" \) -prune -o -type f -name "$p" -print)
  [ ${#found[@]} -eq 1 ] || { echo "deploy: $p: ${#found[@]} built in $build, want one" >&2; exit 1; }
  cp "${found[0]}" "$out/"
done
for p in "${plugins[@]}"; do cp "$deps/qt/plugins/$p" "$out/$p"; done

imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
find_dll() {
  local d
  for d in "${search[@]}"; do
    find "$d" -maxdepth 1 -iname "$1" -print -quit
  done | head -1
}

# Breadth first through the import tables, starting from the programs and plugins.
queue=("$out"/*.exe "$out"/platforms/*.dll "$out"/styles/*.dll)
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  while read -r dll; do
    key="${dll,,}"
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    found="$(find_dll "$dll")"
    if [ -n "$found" ]; then
      cp "$found" "$out/"
      queue+=("$out/$(basename "$found")")
    elif [[ "$key" == api-ms-win-* || "$key" == ext-ms-* ]] || [ -e "$system_dlls/$key" ]; then
      continue
    else
      echo "deploy: $(basename "$file") imports $dll, found neither beside the build nor among Windows' DLLs" >&2
      exit 1
    fi
  done < <(imports "$file")
done

# Without it Qt looks for plugins and translations beside Qt6Core.dll's parent folder (the prefix it
# was built for); these paths keep it inside the program's own folder.
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' > "$out/qt.conf"

# Arabic buttons in Qt's own dialogs (the program loads qtbase_ar when present), from
# qt6-translations-l10n, the same Qt version.
qm=/usr/share/qt6/translations/qtbase_ar.qm
if [ -f "$qm" ]; then cp "$qm" "$out/translations/"; else rmdir "$out/translations"; echo "deploy: no $qm (qt6-translations-l10n): Qt's dialogs stay in English" >&2; fi

find "$out" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded

(cd "$out" && find . -type f -printf '%P\n' | sort | xargs stat -c '%10s  %n' \
  | awk '{ print; total += $1 } END { printf "%10d  total (%.1f MB)\n", total, total / 1048576 }')
echo "deployed into $out"
