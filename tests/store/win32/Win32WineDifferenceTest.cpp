// What Windows does where Wine, running as root, is known to do otherwise. The
// store does not rely on any of it (it checks the read-only attribute itself,
// bounds path lengths itself and orders each folder itself); these cases show on
// which system the tests ran. Under Wine each one is skipped with the reason,
// named "WineDiffers" so that the test script lists them; on Windows each one
// must pass.
#include "../NotesFolderTest.h"
#include "Win32Files.h"

#include "store/EInOutError.h"
#include "store/NoteStore.h"

// windows.h first: the other Windows headers build on its types.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win32test;

namespace {

// Expects `failed` with `error`, except under Wine, where a success is the
// known difference and skips the test with `reason`.
#define EXPECT_REFUSED_OR_WINE_DIFFERS(failed, error, reason)                                      \
    do {                                                                                           \
        const bool refused = (failed);                                                             \
        const DWORD lastError = GetLastError();                                                    \
        if (!refused && runsUnderWine())                                                           \
            GTEST_SKIP() << "WineDiffers: " << (reason);                                           \
        EXPECT_TRUE(refused);                                                                      \
        EXPECT_EQ(lastError, static_cast<DWORD>(error));                                           \
    } while (false)

class WineDiffers : public ::testing::Test {
protected:
    WineDiffers()
    {
        CreateDirectoryW(notes.c_str(), nullptr);
        writeBytes(notes + L"vast.txt", "vast");
        setAttributes(notes + L"vast.txt", FILE_ATTRIBUTE_READONLY);
    }

    TempFolder temp;
    const std::wstring notes = temp.notesPath();
};

TEST_F(WineDiffers, OpeningAReadOnlyFileForWritingIsRefused)
{
    HANDLE file = CreateFileW((notes + L"vast.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    SetLastError(error);
    EXPECT_REFUSED_OR_WINE_DIFFERS(file == INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED,
                                   "as root, Wine opens a read-only file for writing; "
                                   "Windows refuses with 5");
}

TEST_F(WineDiffers, MovingOntoAReadOnlyFileIsRefused)
{
    writeBytes(notes + L"nieuw", "nieuw");
    const bool moved = MoveFileExW((notes + L"nieuw").c_str(), (notes + L"vast.txt").c_str(),
                                   MOVEFILE_REPLACE_EXISTING)
                       != 0;
    EXPECT_REFUSED_OR_WINE_DIFFERS(!moved, ERROR_ACCESS_DENIED,
                                   "Wine lets a move replace a read-only file; "
                                   "Windows refuses with 5");
}

TEST_F(WineDiffers, DeletingAReadOnlyFileIsRefused)
{
    const bool deleted = DeleteFileW((notes + L"vast.txt").c_str()) != 0;
    EXPECT_REFUSED_OR_WINE_DIFFERS(!deleted, ERROR_ACCESS_DENIED,
                                   "Wine deletes a read-only file; Windows refuses with 5");
}

TEST_F(WineDiffers, PathsLongerThanMaxPathAreRefused)
{
    // Nearly 300 units in all, in names of 60, without the \\?\\ prefix that
    // would allow them. Folders stop at 248 units on Windows, so the last one is
    // short enough to be made.
    std::wstring folder = notes;
    for (wchar_t letter : {L'a', L'b', L'c'}) {
        folder += std::wstring(60, letter) + L"\\";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    }
    const std::wstring path = folder + std::wstring(300 - folder.size() - 4, L'n') + L".txt";
    ASSERT_LT(path.size() - folder.size(), 255u);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        DeleteFileW(path.c_str());
        if (runsUnderWine())
            GTEST_SKIP() << "WineDiffers: Wine accepts a path of 300 units; Windows stops at "
                            "MAX_PATH (260) unless long paths are enabled for the program";
    }
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    // 3 or 206 by Windows version; both are code 3 for the store.
    EXPECT_TRUE(error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE) << error;
}

// A folder that may not be written: on Windows that is its access control list
// (the read-only attribute of a folder does not stop new files).
TEST_F(WineDiffers, AFolderThatDeniesNewFilesRefusesTheSave)
{
    const std::wstring locked = notes + L"Dicht";
    CreateDirectoryW(locked.c_str(), nullptr);
    writeBytes(locked + L"\\oud.txt", "oud\r\n");
    // Everyone: no new files, no deleting children; everything else allowed.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(D;;0x42;;;WD)(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    const bool set = SetFileSecurityW(locked.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    ASSERT_TRUE(set);

    const int newNote = errorCodeOf(
        [&] { store::WriteNoteFile(temp.notes(), "Dicht\\nieuw", "x", store::keepingNothing); });
    const int oldNote = errorCodeOf(
        [&] { store::WriteNoteFile(temp.notes(), "Dicht\\oud", "x", store::keepingNothing); });
    const bool refused = newNote != 0 || oldNote != 0;
    // Give the folder its permissions back before anything can fail.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    SetFileSecurityW(locked.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);

    if (!refused && runsUnderWine())
        GTEST_SKIP() << "WineDiffers: Wine stores access control lists but does not enforce "
                        "them; Windows refuses the save with 5";
    EXPECT_EQ(newNote, 5);
    EXPECT_EQ(oldNote, 5);
    EXPECT_EQ(readBytes(locked + L"\\oud.txt"), "oud\r\n");
    EXPECT_EQ(namesIn(locked + L"\\"), std::vector<std::wstring>{L"oud.txt"});
}

} // namespace
