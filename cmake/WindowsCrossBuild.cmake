# Our own Windows builds, on top of the tool chain (mingw-w64-x86_64.cmake):
# - the store and its tests alone (-DZIMREL_STORE_ONLY=ON), linked statically, so
#   that the test programs run under Wine or on Windows with nothing beside them;
# - the whole program and its tests against a Qt built for Windows
#   (-DZIMREL_QT_WINDOWS=<its prefix>, from scripts/build-qt-windows.sh). Qt's DLLs
#   link the tool chain's run-time DLLs, so the program does too: one C++ run time
#   in the process, shipped beside it (packaging/windows).
if(ZIMREL_QT_WINDOWS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${ZIMREL_QT_WINDOWS})
    set(CMAKE_PREFIX_PATH ${ZIMREL_QT_WINDOWS})
    # Qt's tools (moc, uic, rcc) are the build machine's own; the installed Qt
    # says where its CMake files are, whatever the architecture's folder.
    set(QT_HOST_PATH /usr)
    execute_process(COMMAND qtpaths6 --query QT_INSTALL_LIBS
        OUTPUT_VARIABLE zimrel_host_qt_libs OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    set(QT_HOST_PATH_CMAKE_DIR ${zimrel_host_qt_libs}/cmake)
else()
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

# ctest and GoogleTest's test discovery start the .exe files through Wine, with
# the Wine set-up of scripts/wine-env.sh and a prefix of the build folder's own.
# The `wine` wrapper finds the 64-bit loader by itself. With Qt, the DLLs that the
# program needs are copied beside it in the build folder (packaging/windows), and
# Wine's PATH (WINEPATH) takes the test programs there too.
find_program(ZIMREL_WINE NAMES wine /usr/lib/wine/wine64 REQUIRED)
set(zimrel_wine_path "")
if(ZIMREL_QT_WINDOWS)
    string(REPLACE "/" "\\" zimrel_wine_path "WINEPATH=Z:${CMAKE_BINARY_DIR}")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env ${zimrel_wine_path}
    sh ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-env.sh ${CMAKE_BINARY_DIR}/wineprefix
    ${ZIMREL_WINE})
