# Cross build for 64-bit Windows with Debian's mingw-w64 tool chain (posix thread
# model, so std::thread and std::mutex work): the tool chain alone.
#
# Qt for Windows is built with this file too (scripts/build-qt-windows.sh, with
# -DZIMREL_BUILDING_QT=ON), and the key of Qt's cache holds it: a change here
# builds Qt again. What only our own builds need is in WindowsCrossBuild.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIMREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIMREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIMREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIMREL_MINGW_PREFIX}-windres)

# Seen by CMake's compiler checks too, which read this file again in a project of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZIMREL_QT_WINDOWS ZIMREL_BUILDING_QT)

set(CMAKE_FIND_ROOT_PATH /usr/${ZIMREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT ZIMREL_BUILDING_QT)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsCrossBuild.cmake)
endif()
