# Cross build for 64-bit Windows with Debian's mingw-w64 tool chain (posix thread
# model, so std::thread and std::mutex work). Everything is linked statically:
# the test programs then run under Wine, or on a Windows machine, without any
# of the tool chain's DLLs next to them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIMREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIMREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIMREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIMREL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZIMREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and GoogleTest's test discovery start the .exe files through Wine, with
# a Wine prefix of the build folder's own so that no user's prefix is touched.
# The `wine` wrapper finds the 64-bit loader by itself.
find_program(ZIMREL_WINE NAMES wine /usr/lib/wine/wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env
    WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
    WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=
    ${ZIMREL_WINE})
