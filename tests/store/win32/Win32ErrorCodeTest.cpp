// Windows error numbers to the codes and messages of the run-time error table,
// for the errors no test here can provoke with a real call (a full disk, a
// write-protected medium, an invalid drive).
#include "store/EInOutError.h"
#include "store/os/Win32Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Mapping {
    unsigned long windowsError;
    int code;
    const char *message;
};

class Win32ErrorCode : public ::testing::TestWithParam<Mapping> {};

TEST_P(Win32ErrorCode, MapsToTheRunTimeErrorTable)
{
    const Mapping &mapping = GetParam();
    EXPECT_EQ(store::os::runTimeErrorCode(mapping.windowsError), mapping.code);
    try {
        store::os::throwWindowsError(mapping.windowsError);
        FAIL() << "nothing thrown";
    } catch (const store::EInOutError &error) {
        EXPECT_EQ(error.code(), mapping.code);
        EXPECT_EQ(std::string(error.what()), mapping.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Win32ErrorCode,
    ::testing::Values(Mapping{2, 2, "File not found"}, Mapping{3, 3, "Invalid filename"},
                      Mapping{206, 3, "Invalid filename"}, // name too long
                      Mapping{4, 4, "Too many open files"}, Mapping{5, 5, "Access denied"},
                      Mapping{32, 5, "Access denied"},   // in use by another process
                      Mapping{183, 5, "Access denied"},  // a name the save needs is taken
                      Mapping{1175, 5, "Access denied"}, // ReplaceFileW's failures
                      Mapping{1176, 5, "Access denied"}, Mapping{1177, 5, "Access denied"},
                      Mapping{15, 15, "Invalid drive specified"}, Mapping{112, 101, "Disk Full"},
                      Mapping{39, 101, "Disk Full"},                    // handle disk full
                      Mapping{1295, 101, "Disk Full"},                  // quota exceeded
                      Mapping{223, 101, "Disk Full"},                   // file too large
                      Mapping{8, 8, "Unknown Run-Time error : 008"},    // not enough memory
                      Mapping{14, 8, "Unknown Run-Time error : 008"},   // out of memory
                      Mapping{19, 150, "Unknown Run-Time error : 150"}, // write-protected
                      Mapping{21, 152, "Unknown Run-Time error : 152"}, // not ready
                      Mapping{31, 162, "Unknown Run-Time error : 162"},
                      Mapping{18, 18, "Unknown Run-Time error : 018"},
                      Mapping{32 + 1, 33, "Unknown Run-Time error : 033"},
                      Mapping{123, 123, "Unknown Run-Time error : 123"},
                      Mapping{1920, 1920, "Unknown Run-Time error : 1920"}),
    [](const ::testing::TestParamInfo<Mapping> &info) {
        return "Error" + std::to_string(info.param.windowsError);
    });

} // namespace
