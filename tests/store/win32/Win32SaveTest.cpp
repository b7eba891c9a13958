// What a save keeps of the note file on Windows, and what the listing enters.
#include "../NotesFolderTest.h"
#include "Win32Files.h"

#include "store/NoteStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace win32test;

namespace {

class Win32Notes : public ::testing::Test {
protected:
    Win32Notes() { CreateDirectoryW(notes.c_str(), nullptr); }

    TempFolder temp;
    const std::wstring notes = temp.notesPath();
};

TEST_F(Win32Notes, SaveKeepsTheAttributesOfTheNoteFile)
{
    writeBytes(notes + L"verborgen.txt", "oud\r\n");
    setAttributes(notes + L"verborgen.txt", FILE_ATTRIBUTE_HIDDEN);

    store::WriteNoteFile(temp.notes(), "verborgen", "nieuw", store::keepingNothing);

    EXPECT_EQ(readBytes(notes + L"verborgen.txt"), "nieuw\r\n");
    EXPECT_NE(attributesOf(notes + L"verborgen.txt") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(namesIn(notes), std::vector<std::wstring>{L"verborgen.txt"});
}

TEST_F(Win32Notes, NewNoteHasNormalAttributesAndNoLeftovers)
{
    store::WriteNoteFile(temp.notes(), "nieuw", std::string(3 << 20, 'x'), store::keepingNothing);
    const DWORD attributes = attributesOf(notes + L"nieuw.txt");
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
    EXPECT_EQ(namesIn(notes), std::vector<std::wstring>{L"nieuw.txt"});
    EXPECT_EQ(readBytes(notes + L"nieuw.txt").size(), (3u << 20) + 2);
}

TEST_F(Win32Notes, HiddenAndSystemFilesAreListedButTheirFoldersNotEntered)
{
    writeBytes(notes + L"h.txt", "h");
    setAttributes(notes + L"h.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    writeBytes(notes + L"desktop.ini", "[.ShellClassInfo]");
    setAttributes(notes + L"desktop.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    for (const wchar_t *folder : {L"Verborgen", L"Systeem", L"Open"}) {
        CreateDirectoryW((notes + folder).c_str(), nullptr);
        writeBytes(notes + folder + L"\\n.txt", "n");
    }
    setAttributes(notes + L"Verborgen", FILE_ATTRIBUTE_HIDDEN);
    setAttributes(notes + L"Systeem", FILE_ATTRIBUTE_SYSTEM);

    EXPECT_EQ(store::ListNoteTitles(temp.notes()).strings(),
              (std::vector<std::string>{"Open\\n", "h"}));
}

// A killed save can leave a hidden file of ours. Its modification time says
// nothing of its age (a note moved aside carries its own over): the first
// save into the folder in a run goes only by the change time, which only the
// system sets, and by that all of these are new. A later save of the same
// run does not look through the folder again.
TEST_F(Win32Notes, FirstSaveOfARunNeverRemovesHiddenFilesForTheirModificationTime)
{
    const std::wstring writer = L"0123456789abcdef";
    const std::vector<std::wstring> names = {L".zimrel-" + writer + L"-12-0.tmp",
                                             L".zimrel-" + writer + L"-12-1.tmp",
                                             L".zimrel-" + writer + L"-12-2.tmp",
                                             L".zimrel-" + writer + L"-12-3.tmp.txt",
                                             L".zimrel-12-3.tmp",
                                             L"a.txt"};
    for (const std::wstring &name : names)
        writeBytes(notes + name, "oud");
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER dayAgo{{now.dwLowDateTime, now.dwHighDateTime}};
    dayAgo.QuadPart -= 25ull * 60 * 60 * 10'000'000;
    const FILETIME old{dayAgo.LowPart, dayAgo.HighPart};
    for (const std::wstring &name : names) {
        if (name == names[1]) // recent: a save may be on its way
            continue;
        HANDLE file = CreateFileW((notes + name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        SetFileTime(file, nullptr, nullptr, &old);
        CloseHandle(file);
    }
    HANDLE open = CreateFileW((notes + names[2]).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);

    store::WriteNoteFile(temp.notes(), "b", "nieuw", store::keepingNothing);
    CloseHandle(open);

    std::vector<std::wstring> left = namesIn(notes);
    std::sort(left.begin(), left.end());
    std::vector<std::wstring> expected = {names[0], names[1], names[2], names[3],
                                          names[4], L"a.txt", L"b.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);

    store::WriteNoteFile(temp.notes(), "b", "weer", store::keepingNothing);
    EXPECT_EQ(namesIn(notes).size(), left.size());
}

TEST_F(Win32Notes, DeleteLeavesReadOnlyAndBusyFilesAlone)
{
    writeBytes(notes + L"vast.txt", "vast");
    setAttributes(notes + L"vast.txt", FILE_ATTRIBUTE_READONLY);
    deleteNote(temp.notes(), "vast");
    EXPECT_EQ(readBytes(notes + L"vast.txt"), "vast");

    writeBytes(notes + L"bezig.txt", "bezig");
    HANDLE busy = CreateFileW((notes + L"bezig.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    deleteNote(temp.notes(), "bezig");
    CloseHandle(busy);
    EXPECT_EQ(readBytes(notes + L"bezig.txt"), "bezig");
}

// Another program (a synchronising client, an editor) holds the note open for
// writing with every sharing while the note window saves or deletes it: the
// note that the save replaces, or the delete moves aside, is compared and
// settled all the same, and nothing is left under a name the list never
// shows, nor is the user's text taken for another program's.
TEST_F(Win32Notes, ANoteHeldOpenWithFullSharingIsSavedAndDeletedCleanly)
{
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "delete" : "save");
        removeTree(notes);
        CreateDirectoryW(notes.c_str(), nullptr);
        writeBytes(notes + L"plan.txt", "oud\r\n");
        std::string text;
        store::NoteStamp loaded;
        store::ReadNoteFile(temp.notes(), "plan", text, loaded);
        HANDLE held = CreateFileW((notes + L"plan.txt").c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::string kept = "unset";
        std::string failure;
        try {
            kept = remove ? store::DeleteNoteFile(temp.notes(), "plan", loaded, "ander")
                          : store::WriteNoteFile(temp.notes(), "plan", "nieuw", loaded, "ander");
        } catch (const store::EInOutError &error) {
            failure = error.what();
        }
        CloseHandle(held);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(kept, "");
        const std::vector<std::wstring> expected =
            remove ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"plan.txt"};
        EXPECT_EQ(namesIn(notes), expected);
        if (!remove) {
            EXPECT_EQ(readBytes(notes + L"plan.txt"), "nieuw\r\n");
            // The window goes on with what it wrote: its next save keeps nothing.
            EXPECT_EQ(store::WriteNoteFile(temp.notes(), "plan", "weer", loaded, "ander"), "");
        }
    }
}

// Symbolic links need a privilege on Windows (or developer mode), and Wine
// reports success without making one; either way these cases cannot be set up
// and say so.
std::string cannotLink(const std::wstring &link, const std::wstring &target, DWORD flags)
{
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return "cannot create a symbolic link here (error " + std::to_string(GetLastError()) + ")";
    const DWORD attributes = attributesOf(link);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return "WineDiffers: CreateSymbolicLinkW reports success but makes no link";
    return std::string();
}

TEST_F(Win32Notes, SaveThroughALinkKeepsTheLinkAndWritesItsTarget)
{
    writeBytes(temp.path() + L"doel.txt", "oud\r\n");
    const std::string reason = cannotLink(notes + L"link.txt", temp.path() + L"doel.txt", 0);
    if (!reason.empty())
        GTEST_SKIP() << reason;

    store::WriteNoteFile(temp.notes(), "link", "nieuw", store::keepingNothing);

    EXPECT_NE(attributesOf(notes + L"link.txt") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(readBytes(temp.path() + L"doel.txt"), "nieuw\r\n");
    EXPECT_EQ(namesIn(notes), std::vector<std::wstring>{L"link.txt"});
    EXPECT_EQ(namesIn(temp.path()).size(), 2u) << "a temporary file was left behind";
}

TEST_F(Win32Notes, ListingStopsAtALinkBackUpTheTree)
{
    CreateDirectoryW((notes + L"Werk").c_str(), nullptr);
    writeBytes(notes + L"Werk\\plan.txt", "p");
    const std::string reason =
        cannotLink(notes + L"Werk\\terug", notes, SYMBOLIC_LINK_FLAG_DIRECTORY);
    if (!reason.empty())
        GTEST_SKIP() << reason;

    const std::vector<std::string> titles = store::ListNoteTitles(temp.notes()).strings();
    EXPECT_EQ(titles, std::vector<std::string>{"Werk\\plan"});
}

// The same loop made on the host, which Wine shows as a link to a folder with
// the file id of the folder it leads to. Under Wine ctest makes it
// (tests/store/win32/MakeHostFolders.cmake).
TEST(Win32Listing, StopsAtALoopOfHostLinksUnderWine)
{
    const std::wstring notes = hostFolder(L"link-loop");
    if (notes.empty())
        GTEST_SKIP() << "only under Wine, where ctest makes the loop (ZIMREL_HOST_FOLDERS)";
    ASSERT_TRUE(exists(notes + L"Werk\\terug")) << "no loop in " << narrow(notes);
    EXPECT_NE(attributesOf(notes + L"Werk\\terug") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(store::ListNoteTitles(narrow(notes)).strings(),
              std::vector<std::string>{"Werk\\plan"});
}

// A synchronising program that puts its own file at the note's name whenever
// the name is free (a new file of its own, moved there without replacing):
// under Wine it takes the name between the two renames that ReplaceFileW is
// made of nearly every time, which then fails with 1177, the replaced note at
// the backup name. Save after save, nothing either side wrote is lost: every
// version the other program put there is listed, and nothing is left under a
// name the list does not show.
TEST_F(Win32Notes, AnotherProgramTakingTheNotesNameDuringTheReplaceLosesNothing)
{
    const std::wstring note = notes + L"a.txt";
    writeBytes(note, "oud\r\n");
    store::NoteStamp loaded;
    std::string text;
    store::ReadNoteFile(temp.notes(), "a", text, loaded);
    std::atomic<bool> stop{false};
    std::atomic<int> placed{0};
    std::thread other([&] {
        const std::wstring own = temp.path() + L"sync.tmp";
        while (!stop) {
            writeBytes(own, "sync " + std::to_string(placed.load()) + "\r\n");
            if (MoveFileExW(own.c_str(), note.c_str(), 0))
                ++placed;
        }
        DeleteFileW(own.c_str());
    });
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        const int code = errorCodeOf(
            [&] { store::WriteNoteFile(temp.notes(), "a", "mijn", loaded, "conflict"); });
        EXPECT_TRUE(code == 0 || code == 5) << code;
        refused += code == 5 ? 1 : 0;
    }
    stop = true;
    other.join();

    std::set<std::string> held;
    for (const std::string &title : store::ListNoteTitles(temp.notes()).strings())
        held.insert(loadedText(temp.notes(), title));
    for (int each = 0; each < placed; ++each)
        EXPECT_TRUE(held.contains("sync " + std::to_string(each) + "\r\n")) << each;
    for (const std::wstring &name : namesIn(notes))
        EXPECT_TRUE(name.ends_with(L".txt") && !name.starts_with(L".")) << narrow(name);
    std::printf("%d versions of the other program, %d saves of 200 refused as in use\n",
                placed.load(), refused);
}

// Earlier Windows versions of the program moved a replaced or deleted note to
// ".z", five hexadecimal digits and ".old", and a failure or a crash could
// leave it there, unlisted. Such a name tells neither its note nor its maker:
// the first save into the folder removes one that holds what the note holds
// and makes any other visible as another version, under the title of the note
// it met. Look-alikes stay, and a save over whatever is there keeps nothing.
TEST_F(Win32Notes, OlderVersionsBackupsGoWhereTheNoteHoldsThemAndAreListedElse)
{
    writeBytes(notes + L"a.txt", "oud\r\n");
    writeBytes(notes + L".z1a2b3.old", "oud\r\n");
    writeBytes(notes + L".z4c5d6.old", "van eerder\r\n");
    writeBytes(notes + L".zz.old", "x");
    writeBytes(notes + L".zABCDE.old", "x");
    store::NoteStamp loaded;
    std::string text;
    store::ReadNoteFile(temp.notes(), "a", text, loaded);

    EXPECT_EQ(store::WriteNoteFile(temp.notes(), "a", "mijn", loaded, "conflict"), "");

    std::vector<std::string> listed = store::ListNoteTitles(temp.notes()).strings();
    ASSERT_EQ(listed.size(), 2u) << ::testing::PrintToString(listed);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed[0], "a");
    EXPECT_TRUE(listed[1].starts_with("a (conflict ")) << listed[1];
    EXPECT_EQ(loadedText(temp.notes(), listed[1]), "van eerder\r\n");
    EXPECT_EQ(readBytes(notes + L"a.txt"), "mijn\r\n");
    EXPECT_EQ(namesIn(notes).size(), 4u) << ::testing::PrintToString(namesIn(notes));
    EXPECT_TRUE(exists(notes + L".zz.old"));
    EXPECT_TRUE(exists(notes + L".zABCDE.old"));

    // A save over whatever is there, into another folder, removes only what
    // the note holds.
    CreateDirectoryW((notes + L"Werk").c_str(), nullptr);
    writeBytes(notes + L"Werk\\b.txt", "b\r\n");
    writeBytes(notes + L"Werk\\.z000aa.old", "b\r\n");
    writeBytes(notes + L"Werk\\.z000bb.old", "anders\r\n");
    store::WriteNoteFile(temp.notes(), "Werk\\b", "nieuw", store::keepingNothing);
    EXPECT_EQ(namesIn(notes + L"Werk\\"), (std::vector<std::wstring>{L".z000bb.old", L"b.txt"}));
}

} // namespace
