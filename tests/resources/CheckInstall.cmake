# Installs the build into a scratch prefix and checks that the program, the desktop
# entry, every icon, the metadata and the manual page land where desktops, software
# centres and man look for them.
#   cmake -DBUILD=<build folder> -DPREFIX=<scratch folder> -DICON_SIZES=<sizes, | between> -P this file
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
    OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()

set(expected bin/zimrel share/applications/io.github.zimrel.Zimrel.desktop
    share/metainfo/io.github.zimrel.Zimrel.metainfo.xml share/man/man1/zimrel.1.gz
    share/doc/zimrel/copyright share/doc/zimrel/changelog.gz
    share/icons/hicolor/scalable/apps/zimrel.svg)
string(REPLACE "|" ";" icon_sizes "${ICON_SIZES}")
foreach(size IN LISTS icon_sizes)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/zimrel.png)
endforeach()
foreach(path IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
