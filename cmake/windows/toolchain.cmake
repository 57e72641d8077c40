# The Windows build: mingw-w64 on this machine, against the ICU and Qt that
# scripts/windows/toolchain.sh leaves in its cache folder.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows/toolchain.cmake \
#         -DREGISTER_WINDOWS_DEPS=<cache>
if(NOT REGISTER_WINDOWS_DEPS)
  set(REGISTER_WINDOWS_DEPS "$ENV{REGISTER_WINDOWS_DEPS}")
endif()
if(NOT REGISTER_WINDOWS_DEPS)
  set(REGISTER_WINDOWS_DEPS "$ENV{HOME}/.cache/register-windows")
endif()
if(NOT EXISTS "${REGISTER_WINDOWS_DEPS}/qt/lib/cmake/Qt6/qt.toolchain.cmake")
  message(FATAL_ERROR "No Windows Qt in ${REGISTER_WINDOWS_DEPS}: run scripts/windows/toolchain.sh first")
endif()
# Seen again by the compiler checks that CMake runs in folders of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES REGISTER_WINDOWS_DEPS)
set(ICU_ROOT "${REGISTER_WINDOWS_DEPS}/icu" CACHE PATH "ICU for Windows")
# zlib (libz-mingw-w64-dev) linked in whole: no zlib1.dll to ship beside the programs.
set(ZLIB_USE_STATIC_LIBS ON)
set(QT_CHAINLOAD_TOOLCHAIN_FILE "${CMAKE_CURRENT_LIST_DIR}/mingw64.cmake")
include("${REGISTER_WINDOWS_DEPS}/qt/lib/cmake/Qt6/qt.toolchain.cmake")
list(APPEND CMAKE_FIND_ROOT_PATH "${REGISTER_WINDOWS_DEPS}/icu")
