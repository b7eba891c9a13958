# How the Qt Test programs of tests/ (forms/, app/, resources/) are registered with
# ctest, natively and in the Windows cross build under Wine.

# Registers a Qt Test program with ctest. Under Wine its report goes through a
# file (QtTestUnderWine.cmake beside this one), and Wine hands the program a
# variable QT_x only from the host's WINEQT_x.
function(zimrel_add_qt_test name)
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
        add_test(NAME ${name}
            COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${emulator}" -DPROGRAM=$<TARGET_FILE:${name}>
                    -DLOG=${CMAKE_CURRENT_BINARY_DIR}/${name}.txt
                    -P ${PROJECT_SOURCE_DIR}/cmake/QtTestUnderWine.cmake)
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    else()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES TIMEOUT 120)
    endif()
endfunction()

# A Qt Test executable of real widgets, linked with the dialog answering of
# tests/support and run headless by ctest (offscreen; under Wine with the
# offscreen plugin copied beside the program):
#   zimrel_add_gui_test(NAME tst_x SOURCES tst_x.cpp LIBRARIES zimrel_forms)
function(zimrel_add_gui_test)
    cmake_parse_arguments(TEST "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${TEST_NAME} ${TEST_SOURCES})
    target_link_libraries(${TEST_NAME} PRIVATE zimrel_test_support ${TEST_LIBRARIES})
    zimrel_warnings(${TEST_NAME})
    zimrel_add_qt_test(${TEST_NAME})
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        # The offscreen plugin reads fonts from a folder: the same that the
        # native tests are laid out with (fonts-dejavu-core).
        string(REPLACE "/" "\\" plugins "Z:${CMAKE_BINARY_DIR}")
        set_tests_properties(${TEST_NAME} PROPERTIES ENVIRONMENT
            "WINEQT_QPA_PLATFORM=offscreen;WINEQT_PLUGIN_PATH=${plugins};WINEQT_QPA_FONTDIR=Z:\\usr\\share\\fonts\\truetype\\dejavu")
    else()
        set_tests_properties(${TEST_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()
