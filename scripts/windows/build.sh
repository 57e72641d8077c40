#!/usr/bin/env bash
# The Windows installer and zip from a clone of the project (with ../shared/windows-deps beside it,
# else ICU and Qt are built from source: see toolchain.sh):
#   scripts/windows/build.sh
# Leaves build-windows/package/register-setup.exe and register-windows.zip. Only the four programs
# are built, not the tests. CMAKE_BUILD_PARALLEL_LEVEL sets the jobs (2 by default).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
project="$(cd "$here/../.." && pwd)"
build="$project/build-windows"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"

# The cross compiler and its runtime; Wine for the tests and the programs' own checks; Debian's Qt
# for moc, rcc and uic; GoogleTest and nlohmann-json because configuring reads them; dpkg-dev,
# make and patch for toolchain.sh when it builds ICU and Qt from source; Qt's Arabic translation;
# Windows' zlib for the journal's CRC-32 (linked statically).
"$here/ensure-packages.sh" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
  binutils-mingw-w64-x86-64 mingw-w64-tools wine64 wine nsis zip xz-utils ninja-build cmake g++ make \
  patch dpkg-dev qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgtest-dev nlohmann-json3-dev \
  libz-mingw-w64-dev

deps="$("$here/toolchain.sh")"
cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$project/cmake/windows/toolchain.cmake" -DREGISTER_WINDOWS_DEPS="$deps" >/dev/null
ninja -C "$build" -j"$jobs" register mdbtool register_report make-demo

"$here/deploy.sh" "$build" "$build/deploy/register"

package="$build/package"
mkdir -p "$package"
rm -f "$package/register-setup.exe" "$package/register-windows.zip"
version="$(git -C "$project" log -1 --format='%cd-%h' --date=format:%Y.%m.%d 2>/dev/null || echo 0)"
makensis -V2 -INPUTCHARSET UTF8 -DSOURCE_DIR="$build/deploy/register" -DVERSION="$version" \
  -DOUTFILE="$package/register-setup.exe" "$project/packaging/windows/register.nsi"
# One folder, register\, as the installer makes it.
(cd "$build/deploy" && zip -q -r -X -9 "$package/register-windows.zip" register)

echo "Windows packages in $package:"
ls -l "$package/register-setup.exe" "$package/register-windows.zip"
