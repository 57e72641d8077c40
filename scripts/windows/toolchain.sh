#!/usr/bin/env bash
# ICU and Qt for 64-bit Windows (x86_64-w64-mingw32), made from Debian's own packages only, into a
# cache folder that the Windows build configures against:
#   scripts/windows/toolchain.sh [CACHE]      (CACHE: $REGISTER_WINDOWS_DEPS, else ~/.cache/register-windows)
# Leaves CACHE/icu and CACHE/qt and prints CACHE. The versions are pinned below; a cache made for
# other versions is made again.
#
# Where a folder of ready-made archives of exactly these versions is at hand (../shared/windows-deps
# beside the project, or $REGISTER_WINDOWS_ARCHIVES), and their checksums match, they are unpacked:
# a few seconds. Otherwise both are built from Debian's source packages (fetched from deb.debian.org):
# both together about 17 minutes on two cores (CMAKE_BUILD_PARALLEL_LEVEL jobs, 2 by default), and
# the DLLs equal those archives' in code and data (bench/BUILD.md). REGISTER_WINDOWS_FROM_SOURCE=1
# forces the build from source even when archives are at hand.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
project="$(cd "$here/../.." && pwd)"

readonly ICU_VERSION=72.1 ICU_DEBIAN=72.1-3+deb12u1
readonly QT_VERSION=6.4.2 QT_DEBIAN=6.4.2+dfsg-10
readonly ICU_SHA256=ab2f7f6e11ef7bdfbb3d8ae13854a3fb7b3af9753e8843932c3229a5dc066429
readonly QT_SHA256=5ec1b55b42a4d573fe35f043bd8d97177e970071160187d1d4ffa31c5a2c5b07
readonly STAMP="icu $ICU_DEBIAN, qtbase $QT_DEBIAN, x86_64-w64-mingw32"

cache="${1:-${REGISTER_WINDOWS_DEPS:-$HOME/.cache/register-windows}}"
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"
if [ -f "$cache/stamp" ] && [ "$(cat "$cache/stamp")" = "$STAMP" ] \
   && [ -f "$cache/qt/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -f "$cache/icu/lib/libicuuc.dll.a" ]; then
  echo "$cache"
  exit 0
fi
rm -rf "$cache/icu" "$cache/qt" "$cache/stamp"

archives="${REGISTER_WINDOWS_ARCHIVES:-$project/../shared/windows-deps}"
icu_archive="$archives/icu-$ICU_VERSION-x86_64-w64-mingw32.tar.xz"
qt_archive="$archives/qtbase-$QT_VERSION-x86_64-w64-mingw32.tar.xz"

sha_ok() { [ -f "$1" ] && echo "$2  $1" | sha256sum --check --status; }

if [ "${REGISTER_WINDOWS_FROM_SOURCE:-0}" != 1 ] && sha_ok "$icu_archive" "$ICU_SHA256" && sha_ok "$qt_archive" "$QT_SHA256"; then
  echo "windows toolchain: unpacking the archives in $archives" >&2
  tar -xJf "$icu_archive" -C "$cache"
  tar -xJf "$qt_archive" -C "$cache"
else
  echo "windows toolchain: building ICU $ICU_DEBIAN and qtbase $QT_DEBIAN from Debian's sources (about 17 min on two cores)" >&2
  work="$cache/work"
  rm -rf "$work"
  mkdir -p "$work"
  jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"

  # The source packages come through an apt state of this build's own (its own list of deb-src
  # entries, signed by Debian's archive key as the machine's deb entries are), so the machine's
  # package sources stay as they are and no root is needed.
  apt_dir="$work/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/sources.list.d"
  cat > "$apt_dir/sources.list.d/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt_src=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
           -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
           -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "Debug::NoLocking=1")
  apt-get "${apt_src[@]}" update >&2
  source_package() {  # NAME VERSION DIR: fetched (apt checks each file against the signed index), unpacked
    (cd "$work" && apt-get "${apt_src[@]}" source --download-only "$1=$2" >&2 && dpkg-source -x "${1}_${2#*:}.dsc" "$3" >&2)
  }

  # ICU: a build for this machine first, whose tools the Windows build runs.
  source_package icu "$ICU_DEBIAN" icu-src
  mkdir -p "$work/icu-host" "$work/icu-win"
  (cd "$work/icu-host" && ../icu-src/source/configure --disable-tests --disable-samples --disable-layoutex \
     --disable-icu-config >&2 && make -j"$jobs" >&2)
  (cd "$work/icu-win" && CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
     ../icu-src/source/configure --host=x86_64-w64-mingw32 --with-cross-build="$work/icu-host" \
     --prefix="$cache/icu" --disable-tests --disable-samples --disable-layoutex --disable-extras \
     --disable-icu-config >&2 && make -j"$jobs" >&2 && make install >&2)

  # qtbase: only the modules the program uses, with Debian's Qt on this machine as the host tools.
  source_package qt6-base "$QT_DEBIAN" qt-src
  for p in "$here"/patches/*.diff; do
    patch -p1 -d "$work/qt-src" < "$p" >&2
  done
  mkdir -p "$work/qt-build"
  (cd "$work/qt-build" && ../qt-src/configure -prefix "$cache/qt" -release -shared \
     -nomake tests -nomake examples -qt-host-path /usr -xplatform win32-g++ \
     -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
     -no-feature-sql -no-feature-network -no-dbus -no-opengl -no-feature-testlib -no-feature-concurrent \
     -no-feature-xml -no-feature-tabletevent -no-direct2d -no-feature-vulkan -no-icu -no-feature-zstd \
     -no-pkg-config -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
     -cmake-generator Ninja \
     -- -DCMAKE_TOOLCHAIN_FILE="$project/cmake/windows/mingw64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2 \
   && ninja -j"$jobs" >&2 && cmake --install . >&2)
  rm -rf "$work"
fi
echo "$STAMP" > "$cache/stamp"
echo "$cache"
