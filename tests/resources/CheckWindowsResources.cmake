# Compiles the Windows resource script with the mingw-w64 resource compiler, then reads the
# result back to see that it carries what Windows looks for: the icon group MAINICON with
# an image of every size, the manifest as resource 1 of type 24, and no
# version-information resource.
#   cmake -DWINDRES=... -DSCRIPT=.../zimrel.rc -DICON_COUNT=<sizes> -DWORK=<scratch folder> -P this file
if(NOT WINDRES)
    message(FATAL_ERROR "x86_64-w64-mingw32-windres not found (binutils-mingw-w64-x86-64)")
endif()
file(MAKE_DIRECTORY "${WORK}")

execute_process(
    COMMAND "${WINDRES}" --input "${SCRIPT}" --output-format res
            --output "${WORK}/zimrel.res"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the resource script does not compile")
endif()

execute_process(
    COMMAND "${WINDRES}" --input "${WORK}/zimrel.res" --input-format res
            --output-format rc --output "${WORK}/readback.rc"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the compiled resources cannot be read back")
endif()
file(READ "${WORK}/readback.rc" resources)

function(expect pattern what)
    if(NOT resources MATCHES "${pattern}")
        message(FATAL_ERROR "missing: ${what}")
    endif()
endfunction()
expect("\"MAINICON\" 14 /\\* RT_GROUP_ICON \\*/" "the icon group MAINICON")
expect("Has ${ICON_COUNT} elements" "${ICON_COUNT} images in the application icon")
expect("\n1 24 /\\* RT_MANIFEST \\*/" "the manifest as resource 1")
expect("asInvoker" "the manifest's contents")
if(resources MATCHES "RT_VERSION|VERSIONINFO")
    message(FATAL_ERROR "the program must carry no version-information resource")
endif()
