# The cross build has no GoogleTest library for its target, so it builds one from
# Debian's sources (package googletest) and lets find_package(GTest) find these
# targets, so that the test folders need no cross-build branch of their own.
set(ZIMREL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZIMREL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# An empty package configuration: FindGTest tries config mode first, and the
# targets GTest::gtest and GTest::gtest_main that those sources define are all
# a consumer needs.
set(ZIMREL_GTEST_CONFIG ${CMAKE_BINARY_DIR}/gtest-config)
file(WRITE ${ZIMREL_GTEST_CONFIG}/GTestConfig.cmake
    "# GoogleTest is built in this project: see cmake/ZimrelCrossGTest.cmake.\n")
set(GTest_DIR ${ZIMREL_GTEST_CONFIG} CACHE PATH "" FORCE)
