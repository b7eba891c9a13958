# Runs a Qt Test program of the Windows cross build under Wine and shows what it
# reported. Under Wine its standard output reaches nobody, so the report goes to
# a file (-o), which is printed here for ctest to show.
#   cmake -DEMULATOR=<wine command, | for ;> -DPROGRAM=<.exe> -DLOG=<file> [-DARGUMENTS=<| list>] -P QtTestUnderWine.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
# The program sees the build machine's root as the drive Z:.
string(REPLACE "/" "\\" log "Z:${LOG}")
file(REMOVE "${LOG}")
execute_process(COMMAND ${emulator} ${PROGRAM} -o "${log},txt" ${arguments}
    RESULT_VARIABLE result)
if(EXISTS "${LOG}")
    file(READ "${LOG}" report)
    message("${report}")
else()
    message("(no report: the program did not start, or ended before it wrote one)")
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
