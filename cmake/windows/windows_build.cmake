# GoogleTest built from Debian's sources (libgtest-dev's /usr/src/googletest) with the Windows
# compiler; its own CMake file names the targets GTest::gtest, GTest::gtest_main as find_package does.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# nlohmann/json is one header. Only its own folder is put on the include path: /usr/include as a
# whole would put Linux's C library before mingw's.
set(register_json_include ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${register_json_include})
file(CREATE_LINK /usr/include/nlohmann ${register_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${register_json_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# Every test program runs under Wine (CTest and GoogleTest's discovery both go through the
# emulator), with the DLLs of ICU, Qt and the compiler's runtime found where they were built, in a
# Wine prefix of this build folder's own.
find_program(REGISTER_WINE wine REQUIRED)
find_program(REGISTER_WINESERVER wineserver REQUIRED)
set(REGISTER_WINE_DLL_PATH
  "${REGISTER_WINDOWS_DEPS}/icu/bin;${REGISTER_WINDOWS_DEPS}/qt/bin;/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib")
configure_file(${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh.in ${CMAKE_BINARY_DIR}/run-under-wine.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/run-under-wine.sh)

# The prefix is made now, whole (wineboot, then its server's end awaited), so that the test
# programs' first runs during the build, two at a time, never meet a prefix half made.
if(NOT EXISTS "${CMAKE_BINARY_DIR}/wine-prefix/system.reg")
  message(STATUS "Making the Wine prefix for the tests")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                          ${REGISTER_WINE} wineboot -i OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
                          ${REGISTER_WINESERVER} -w OUTPUT_QUIET ERROR_QUIET)
endif()
