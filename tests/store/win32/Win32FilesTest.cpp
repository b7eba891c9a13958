// The Win32 backend's file calls (store/os/Files.h) against their contracts,
// one by one, with the outcomes the save and the delete rely on: what they
// report where a name is taken, a note missing, or another program holds a
// file.
#include "Win32Files.h"

#include "store/EInOutError.h"
#include "store/os/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win32test;
using store::os::EntryKind;
using store::os::File;
using store::os::NoteFolder;
using store::os::ReplaceOutcome;

namespace {

class Win32FilesTest : public ::testing::Test {
protected:
    Win32FilesTest() { CreateDirectoryW(notes.c_str(), nullptr); }

    // The code a call of the backend fails with, 0 where it does not.
    template <typename Call>
    static int codeOf(Call &&call)
    {
        try {
            call();
        } catch (const store::EInOutError &error) {
            return error.code();
        }
        return 0;
    }

    TempFolder temp;
    const std::wstring notes = temp.notesPath();
    const NoteFolder folder{temp.notes(), temp.notes() + "plan.txt"};
};

TEST_F(Win32FilesTest, LookTellsWhatStandsAtAName)
{
    writeBytes(notes + L"plan.txt", "oud");
    writeBytes(notes + L"vast.txt", "vast");
    setAttributes(notes + L"vast.txt", FILE_ATTRIBUTE_READONLY);
    CreateDirectoryW((notes + L"map").c_str(), nullptr);

    EXPECT_EQ(folder.look("niets.txt").kind, EntryKind::Nothing);
    const store::os::Entry plan = folder.look("plan.txt");
    EXPECT_EQ(plan.kind, EntryKind::PlainFile);
    EXPECT_EQ(plan.stamp.size, 3u);
    EXPECT_FALSE(plan.readOnly);
    EXPECT_TRUE(folder.look("vast.txt").readOnly);
    EXPECT_EQ(folder.look("map").kind, EntryKind::Folder);
    setAttributes(notes + L"vast.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32FilesTest, NamesAreNeverTakenFromAnotherFile)
{
    writeBytes(notes + L"a.txt", "a");
    writeBytes(notes + L"b.txt", "b");
    EXPECT_FALSE(folder.makeFile("a.txt", false, true));
    EXPECT_FALSE(folder.renameNoReplace("a.txt", "b.txt"));
    EXPECT_EQ(readBytes(notes + L"b.txt"), "b");
    EXPECT_TRUE(folder.renameNoReplace("a.txt", "c.txt"));
    folder.renameOver("c.txt", "b.txt");
    EXPECT_EQ(readBytes(notes + L"b.txt"), "a");
    EXPECT_EQ(namesIn(notes), std::vector<std::wstring>{L"b.txt"});
    EXPECT_TRUE(folder.removeName("b.txt"));
    EXPECT_FALSE(folder.removeName("b.txt"));
}

TEST_F(Win32FilesTest, ReplaceLeavesTheReplacedFileAtTheBackup)
{
    writeBytes(notes + L"plan.txt", "oud");
    setAttributes(notes + L"plan.txt", FILE_ATTRIBUTE_HIDDEN);
    File made = folder.makeFile("nieuw.tmp", false, true);
    ASSERT_TRUE(made);
    const std::string_view parts[] = {"nieuw"};
    made.write(parts);
    made.flush();
    EXPECT_TRUE(folder.carryAccess("plan.txt", File(), made));
    made.close();

    EXPECT_EQ(folder.replaceKeepingBackup("plan.txt", "nieuw.tmp", "plan~.txt"),
              ReplaceOutcome::Replaced);
    EXPECT_EQ(readBytes(notes + L"plan.txt"), "nieuw");
    EXPECT_EQ(readBytes(notes + L"plan~.txt"), "oud");
    EXPECT_NE(attributesOf(notes + L"plan.txt") & FILE_ATTRIBUTE_HIDDEN, 0u);

    // A note that another program holds without letting it go: nothing
    // changes (1175, or the sharing violation itself: in use either way).
    HANDLE held = CreateFileW((notes + L"plan.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    writeBytes(notes + L"weer.tmp", "weer");
    ReplaceOutcome outcome = ReplaceOutcome::Replaced;
    const int code = codeOf(
        [&] { outcome = folder.replaceKeepingBackup("plan.txt", "weer.tmp", "plan~2.txt"); });
    CloseHandle(held);
    EXPECT_TRUE(code == 5 || outcome == ReplaceOutcome::NotReplaced)
        << "code " << code << ", outcome " << int(outcome);
    EXPECT_EQ(readBytes(notes + L"plan.txt"), "nieuw");
    EXPECT_EQ(readBytes(notes + L"weer.tmp"), "weer");

    // Nothing at the note's name: nothing changes.
    writeBytes(notes + L"ander.tmp", "ander");
    EXPECT_EQ(folder.replaceKeepingBackup("weg.txt", "ander.tmp", "weg~.txt"),
              ReplaceOutcome::NoteMissing);
    EXPECT_EQ(readBytes(notes + L"ander.tmp"), "ander");
    setAttributes(notes + L"plan.txt", FILE_ATTRIBUTE_NORMAL);
}

// Another program holds the note open for writing with every sharing (a
// synchronising client): the save compares it and flushes through it all the
// same. One that shares no writing leaves no handle to flush through: the
// save says so (Access denied) rather than calling itself durable.
TEST_F(Win32FilesTest, AFileHeldByAnotherProgramIsReadAndFlushedAsItsSharingAllows)
{
    writeBytes(notes + L"plan.txt", "oud");
    HANDLE shared = CreateFileW((notes + L"plan.txt").c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(shared, INVALID_HANDLE_VALUE);
    {
        std::string bytes;
        folder.openToRead("plan.txt").read([&](std::string_view block) { bytes += block; });
        EXPECT_EQ(bytes, "oud");
        const File flushed = folder.openToFlush("plan.txt");
        EXPECT_EQ(codeOf([&] { folder.flushNames(&flushed); }), 0);
    }
    CloseHandle(shared);

    HANDLE reading = CreateFileW((notes + L"plan.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reading, INVALID_HANDLE_VALUE);
    EXPECT_EQ(codeOf([&] { folder.openToFlush("plan.txt"); }), 5);
    CloseHandle(reading);
}

} // namespace
