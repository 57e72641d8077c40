#!/usr/bin/env bash
# Installs the Windows package into a fresh Wine prefix on a virtual X screen and checks that what
# was installed works there:
#   scripts/windows/smoke-test.sh [SETUP_EXE [OUT_DIR]]
# (defaults: build-windows/package/register-setup.exe, build-windows/smoke). OUT_DIR keeps the
# logs, the report PDFs and two screenshots (main-menu.png, lateness-added.png). Exit 1 on the
# first failure, saying what failed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
project="$(cd "$here/../.." && pwd)"
setup="$(realpath "${1:-$project/build-windows/package/register-setup.exe}")"
out="${2:-$project/build-windows/smoke}"
[ -f "$setup" ] || { echo "smoke test: no installer $setup (scripts/windows/build.sh makes it)" >&2; exit 1; }

# Xvfb and xwininfo for the screen; the fonts a test prefix gets; pdftotext; mdb-export reads the
# demo files with a reader that is not ours; objdump reads the installed program's header; libXtst
# presses the keys.
"$here/ensure-packages.sh" wine64 wine xvfb x11-utils fonts-dejavu-core fonts-noto-core fonts-noto-ui-core \
  poppler-utils mdbtools python3 binutils-mingw-w64-x86-64 libxtst6

rm -rf "$out"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
xvfb_pid=""
# Wine says nothing but which DLL its loader did not find.
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all,err+module
# No menu entries in this machine's own desktop, no offer to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
cleanup() {
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "smoke test FAILED: $*" >&2
  exit 1
}
# run LOG COMMAND...: the command's output kept in OUT_DIR/LOG.log and shown when it fails.
run() {
  local log="$out/$1.log" status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] && return
  tail -20 "$log" >&2
  # Wine's exit status when the loader fails: a DLL or one of its functions not found.
  [ "$status" -eq 53 ] && echo "(a DLL the program needs was not found)" >&2
  fail "$(basename "$log" .log): exit status $status (log: $log)"
}

# The main menu's title is the name of the Start-menu entry: both come from the program's source.
title="$(sed -n 's/.*menuCaption() { return QString::fromUtf8("\(.*\)"); }.*/\1/p' "$project/src/app/main_menu.cpp")"
[ -n "$title" ] || fail "the main menu's title not found in src/app/main_menu.cpp"

# A screen of its own on the first free display; -fbdir keeps its pixels in a file for the
# screenshot, so no screenshot program is needed.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -fbdir "$work" -nolisten tcp 2>"$out/xvfb.log" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.2; done
[ -s "$work/display" ] || fail "Xvfb did not start (log: $out/xvfb.log)"
export DISPLAY=":$(head -1 "$work/display")"
echo "smoke test: display $DISPLAY, prefix $WINEPREFIX"

run wineboot wineboot -i
wineserver -w
drive_c="$WINEPREFIX/drive_c"
# A new prefix has no fonts; these pin what the programs find (the host's are not used).
cp /usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold}.ttf \
   /usr/share/fonts/truetype/noto/Noto{SansArabic,NaskhArabic,SansArabicUI}-{Regular,Bold}.ttf "$drive_c/windows/Fonts/"

echo "smoke test: installing $(basename "$setup") silently"
run install wine "$setup" /S
wineserver -w
installed="$drive_c/Program Files/register"
for f in register.exe mdbtool.exe register-report.exe make-demo.exe uninstall.exe qt.conf platforms/qwindows.dll; do
  [ -f "$installed/$f" ] || fail "not installed: C:\\Program Files\\register\\$f"
done
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$title.lnk"
[ -f "$shortcut" ] || fail "no Start-menu entry named after the main menu's title"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\register'
run uninstall-key wine reg query "$uninstall_key" /v UninstallString
win_dir='C:\Program Files\register'

echo "smoke test: the demo drive by the installed make-demo.exe"
run make-demo wine "$win_dir\\make-demo.exe" 'C:\ziro95'
ls "$drive_c/ziro95/"*.mdb >/dev/null 2>&1 || fail "make-demo wrote no .mdb into C:\\ziro95"

echo "smoke test: (a) mdbtool.exe check"
for f in "$drive_c/ziro95/"*.mdb; do
  name="$(basename "$f")"
  run "check-$name" wine "$win_dir\\mdbtool.exe" check "C:\\ziro95\\$name"
  grep -q "checked: ok" "$out/check-$name.log" || fail "mdbtool check $name: $(cat "$out/check-$name.log")"
done

echo "smoke test: (b) register-report.exe period PDF"
# School 1's name as another reader (mdbtools) finds it in the registry make-demo wrote.
school="$(mdb-export -H -d $'\t' -Q "$drive_c/ziro95/REP3.mdb" MAR1 | awk -F'\t' '$2 == "1" { print $1 }')"
[ -n "$school" ] || fail "school 1 not found in REP3.mdb by mdb-export"
# Today's Hijri month and the one before: the demo's history ends today. The tabular calendar is
# within two days of Umm al-Qura, and the range runs from a month's first day to the next one's 29th.
read -r from to < <(python3 - <<'EOF'
from datetime import date
l = date.today().toordinal() + 1721425 - 1948440 + 10632
n = (l - 1) // 10631
l = l - 10631 * n + 354
j = ((10985 - l) // 5316) * ((50 * l) // 17719) + (l // 5670) * ((43 * l) // 15238)
l = l - ((30 - j) // 15) * ((17719 * j) // 50) - (j // 16) * ((15238 * j) // 43) + 29
y, m = 30 * n + j - 30, (24 * l) // 709
py, pm = (y, m - 1) if m > 1 else (y - 1, 12)
print(f"{py}/{pm}/1 {y}/{m}/29")
EOF
)
# pdf_holds PDF TEXT: pdftotext gives Arabic as presentation forms between direction marks, so the
# two are compared after NFKC with the marks left out.
pdf_holds() {
  pdftotext "$1" - | python3 -c '
import sys, unicodedata
text = unicodedata.normalize("NFKC", sys.stdin.read())
text = "".join(c for c in text if unicodedata.category(c) != "Cf")
sys.exit(0 if sys.argv[1] in text else 1)' "$2"
}
# Once on the X screen, once on the offscreen plugin, which is what it uses on Windows (no DISPLAY).
for platform in windows offscreen; do
  run "report-$platform" env QT_QPA_PLATFORM="$platform" wine "$win_dir\\register-report.exe" period --school 1 \
    --from "$from" --to "$to" --pdf "C:\\period-$platform.pdf"
  pdf="$out/period-$platform.pdf"
  cp "$drive_c/period-$platform.pdf" "$pdf" 2>/dev/null || fail "register-report ($platform) wrote no PDF"
  pdf_holds "$pdf" "$school" || fail "the period PDF ($platform) lacks the school's name $school"
done

echo "smoke test: (c) register.exe from its Start-menu entry"
# A console program would open a console window beside the menu on Windows.
subsystem="$(x86_64-w64-mingw32-objdump -p "$installed/register.exe" | sed -n 's/^Subsystem.*(\(.*\))/\1/p')"
[ "$subsystem" = "Windows GUI" ] || fail "register.exe is built as a console program (WIN32_EXECUTABLE): a console window opens beside it"
wine start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\$title.lnk" >"$out/register.log" 2>&1 \
  || fail "the Start-menu entry did not start (log: $out/register.log)"
# grep reads to the end (no -q): xwininfo cut off early would fail the pipeline.
window_shown() { xwininfo -root -tree | grep -F "\"$1\"" >/dev/null; }
wait_for_window() {  # TITLE SECONDS: until a window of that title is on the screen
  for _ in $(seq "$2"); do
    window_shown "$1" && return 0
    sleep 1
  done
  window_shown "$1"
}
wait_for_window "$title" 60 || fail "no window titled $title within 60 s"
sleep 3 # its first paint
colours="$(python3 "$here/xwd-to-png.py" "$work/Xvfb_screen0" "$out/main-menu.png")"
# The menu's ornament alone brings over a thousand; a window that never painted, a handful.
[ "$colours" -gt 300 ] || fail "the screen holds $colours colours: the main menu did not paint ($out/main-menu.png)"
window_shown "$title" || fail "the main menu closed by itself"

echo "smoke test: (d) two employees added to today's lateness, by keyboard"
lateness() { mdb-export "$drive_c/ziro95/m1AREF.mdb" em_takhir | sort; }
before="$(lateness)"
# The menu's focus starts on its first button (absence); Tab goes on to lateness.
python3 "$here/x-keys.py" Tab Return
# The lateness register's caption (src/data/register_kind.h).
wait_for_window "التأخير" 30 || fail "Tab and Enter on the main menu did not open the lateness register"
sleep 2
# The register's tab order (register_window.cpp): school, day, month, year, names, type, hours,
# minutes, reason, the late list, add. Tabbing into the names makes the first current: space ticks
# it, Down and space the second; 15 goes into the minutes; Enter on the add button adds.
python3 "$here/x-keys.py" Tab Tab Tab Tab space Down space Tab Tab Tab 1 5 Tab Tab Tab Return
for _ in $(seq 15); do
  added="$(comm -13 <(echo "$before") <(lateness))"
  [ "$(grep -c . <<<"$added")" -ge 2 ] && break
  sleep 1
done
python3 "$here/xwd-to-png.py" "$work/Xvfb_screen0" "$out/lateness-added.png" >/dev/null
echo "$added" >"$out/lateness-added.csv"
[ "$(grep -c . <<<"$added")" -eq 2 ] || fail "$(grep -c . <<<"$added") lateness rows added, not 2 ($out/lateness-added.png)"
[ "$(grep -c '00:15:00' <<<"$added")" -eq 2 ] || fail "the added rows do not hold 15 minutes: $added"
run check-after-add wine "$win_dir\\mdbtool.exe" check 'C:\ziro95\m1AREF.mdb'

echo "smoke test: (e) no update while the program is open"
# Windows keeps a running program's files as they are: an update then would leave the folder half
# old and half new. The installer refuses, changes nothing, and a silent run ends with status 2.
installed_sums() { (cd "$1" && find . -type f -exec md5sum {} + | sort); }
refused_while_open() {  # LOG FOLDER COMMAND...: ends with status 2 and leaves FOLDER as it was
  local log="$out/$1.log" folder="$2" sums status=0
  shift 2
  sums="$(installed_sums "$folder")"
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$(basename "$log" .log): ended with status $status, not 2 (refused), while the program is open"
  [ "$(installed_sums "$folder")" = "$sums" ] || fail "$(basename "$log" .log): changed $folder while the program is open"
}
refused_while_open install-while-open "$installed" wine "$setup" /S
wineserver -k
wineserver -w

echo "smoke test: (f) installed again over itself, as a newer version is"
data_before="$(cd "$drive_c/ziro95" && md5sum -- *)"
run reinstall wine "$setup" /S
wineserver -w
run reinstall-key wine reg query "$uninstall_key" /v InstallLocation
grep -qF "$win_dir" "$out/reinstall-key.log" || fail "the second install went elsewhere: $(cat "$out/reinstall-key.log")"
run check-after-reinstall wine "$win_dir\\mdbtool.exe" check 'C:\ziro95\m1AREF.mdb'
grep -q "checked: ok" "$out/check-after-reinstall.log" || fail "mdbtool check after the second install: $(cat "$out/check-after-reinstall.log")"

echo "smoke test: uninstalling"
run uninstall wine "$win_dir\\uninstall.exe" /S
wineserver -w # the uninstaller finishes in a copy of itself
[ ! -e "$installed" ] || fail "the uninstaller left C:\\Program Files\\register"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu entry"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left its Add/Remove Programs entry"
[ "$(cd "$drive_c/ziro95" && md5sum -- *)" = "$data_before" ] || fail "the uninstaller changed C:\\ziro95"

echo "smoke test: (g) installed into a folder the user chose, with an Arabic name"
# Qt finds its plugins and the program its translation from the folder it runs in: a name outside
# the system's code page must not lose them. /D= is the installer's folder choice and comes last,
# unquoted; Wine quotes an argument that has a space, so this name has none.
chosen_dir='C:\برامج\السجل'
chosen="$drive_c/برامج/السجل"
run install-chosen wine "$setup" /S "/D=$chosen_dir"
wineserver -w
[ -f "$chosen/register.exe" ] || fail "the install with /D= left no register.exe in $chosen_dir"
[ -f "$shortcut" ] || fail "the install with /D= made no Start-menu entry"
# No platform asked for: what a user's Windows gives (offscreen without a display, else windows).
run report-chosen wine "$chosen_dir\\register-report.exe" day --school 1 --date "$to" --kind lateness \
  --pdf 'C:\day-chosen.pdf'
cp "$drive_c/day-chosen.pdf" "$out/day-chosen.pdf" 2>/dev/null || fail "register-report from $chosen_dir wrote no PDF"
pdf_holds "$out/day-chosen.pdf" "$school" || fail "the day list written from $chosen_dir lacks the school's name $school"
# The program started from there shows its menu; while it is open, neither an update nor the
# uninstaller touches the folder. _?= runs the uninstaller in place (not from a copy of itself in
# the temporary folder) so that its exit status is its own; like /D= it comes last, unquoted.
wine "$chosen_dir\\register.exe" >"$out/register-chosen.log" 2>&1 &
wait_for_window "$title" 60 || fail "register.exe started from $chosen_dir showed no main menu"
refused_while_open install-chosen-while-open "$chosen" wine "$setup" /S "/D=$chosen_dir"
refused_while_open uninstall-chosen-while-open "$chosen" wine "$chosen_dir\\uninstall.exe" /S "_?=$chosen_dir"
wineserver -k
wineserver -w
run uninstall-chosen wine "$chosen_dir\\uninstall.exe" /S
wineserver -w
[ ! -e "$chosen" ] || fail "the uninstaller left $chosen_dir"
[ ! -e "$shortcut" ] || fail "the uninstaller of $chosen_dir left the Start-menu entry"
[ "$(cd "$drive_c/ziro95" && md5sum -- *)" = "$data_before" ] || fail "installing and uninstalling changed C:\\ziro95"

echo "smoke test passed: logs, PDFs, main-menu.png ($colours colours) and lateness-added.png in $out"
