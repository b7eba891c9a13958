// The store on Windows file semantics: error codes from real failing calls, UTF-16
// names, letter case, sharing, attributes, and the names Windows gives another
// meaning. Every case checks the note files byte for byte afterwards.
#include "../NotesFolderTest.h"
#include "Win32Files.h"

#include "store/EInOutError.h"
#include "store/NoteStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace win32test;

namespace {

// Holds a file open the way another program might, for the length of a scope.
class OpenFile {
public:
    OpenFile(const std::wstring &path, DWORD access, DWORD share)
        : handle_(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
    {}
    ~OpenFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// One failing store operation on a prepared notes folder.
struct FailingCase {
    const char *name;
    std::function<void(const std::wstring &notes)> prepare;
    std::function<void(const std::string &notes)> action;
    int code;
};

class Win32FailingCall : public ::testing::TestWithParam<FailingCase> {
protected:
    TempFolder temp;
};

const std::string kOld = "old text\r\n";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void noteAndFolder(const std::wstring &notes)
{
    CreateDirectoryW(notes.c_str(), nullptr);
    CreateDirectoryW((notes + L"Werk").c_str(), nullptr);
    CreateDirectoryW((notes + L"folder.txt").c_str(), nullptr);
    writeBytes(notes + L"a.txt", kOld);
}

void write(const std::string &notes, const std::string &title)
{
    store::WriteNoteFile(notes, title, "new text", store::keepingNothing);
}

void read(const std::string &notes, const std::string &title)
{
    loadedText(notes, title);
}

TEST_P(Win32FailingCall, RaisesTheTableCodeAndTouchesNothing)
{
    const FailingCase &test = GetParam();
    const std::wstring notes = temp.notesPath();
    noteAndFolder(notes);
    test.prepare(notes);
    std::vector<std::wstring> before = namesIn(notes);
    std::vector<std::wstring> beforeWerk = namesIn(notes + L"Werk\\");

    EXPECT_EQ(errorCodeOf([&] { test.action(temp.notes()); }), test.code);

    EXPECT_EQ(readBytes(notes + L"a.txt"), kOld);
    SetFileAttributesW((notes + L"a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    std::vector<std::wstring> after = namesIn(notes);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "a file was left behind or removed";
    EXPECT_EQ(namesIn(notes + L"Werk\\").size(), beforeWerk.size());
}

void nothing(const std::wstring &) {}

std::string longTitle(const std::string &notes, std::size_t pathUnits)
{
    // Every letter is one UTF-16 unit; ".txt" adds four.
    return std::string(pathUnits - widen(notes).size() - 4, 'n');
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Win32FailingCall,
    ::testing::Values(
        FailingCase{"ReadMissingFile", nothing, [](const std::string &n) { read(n, "missing"); },
                    2},
        FailingCase{"ReadInMissingFolder", nothing,
                    [](const std::string &n) { read(n, "Nope\\a"); }, 3},
        FailingCase{"WriteInMissingFolder", nothing,
                    [](const std::string &n) { write(n, "Nope\\a"); }, 3},
        FailingCase{"WriteInMissingFolderBySlash", nothing,
                    [](const std::string &n) { write(n, "Nope/a"); }, 3},
        FailingCase{"ReadAFolder", nothing, [](const std::string &n) { read(n, "folder"); }, 5},
        FailingCase{"WriteOverAFolder", nothing, [](const std::string &n) { write(n, "folder"); },
                    5},
        FailingCase{
            "WriteReadOnlyFile",
            [](const std::wstring &n) { setAttributes(n + L"a.txt", FILE_ATTRIBUTE_READONLY); },
            [](const std::string &n) { write(n, "a"); }, 5},
        FailingCase{"WriteQuestionMark", nothing, [](const std::string &n) { write(n, "what?"); },
                    123},
        FailingCase{"ReadQuestionMark", nothing, [](const std::string &n) { read(n, "what?"); },
                    123},
        FailingCase{"WriteLessThan", nothing, [](const std::string &n) { write(n, "a<b"); }, 123},
        FailingCase{"WriteStream", nothing, // ab:c.txt would be the stream c.txt of ab
                    [](const std::string &n) { write(n, "ab:c"); }, 123},
        FailingCase{"WriteDevice", nothing, [](const std::string &n) { write(n, "nul"); }, 123},
        FailingCase{"ReadConsole", nothing, // would wait for the console's input
                    [](const std::string &n) { read(n, "CON"); }, 123},
        FailingCase{"WriteDeviceInFolder", nothing,
                    [](const std::string &n) { write(n, "Werk\\Com1.old"); }, 123},
        FailingCase{"WritePathOf256Units", nothing,
                    [](const std::string &n) { write(n, longTitle(n, 256)); }, 3},
        FailingCase{"ReadPathOf256Units", nothing,
                    [](const std::string &n) { read(n, longTitle(n, 256)); }, 3}),
    [](const ::testing::TestParamInfo<FailingCase> &info) { return info.param.name; });

// A file open elsewhere: 32 (in use) reaches the user as 5, and nothing changes.
TEST(Win32Sharing, NoteInUseElsewhereIsRefusedWithCode5)
{
    TempFolder temp;
    const std::wstring notes = temp.notesPath();
    noteAndFolder(notes);
    {
        OpenFile exclusive(notes + L"a.txt", GENERIC_READ, 0);
        ASSERT_TRUE(exclusive.isOpen());
        EXPECT_EQ(errorCodeOf([&] { read(temp.notes(), "a"); }), 5);
    }
    {
        // Another writer that lets others read, as the store itself does.
        OpenFile writer(notes + L"a.txt", GENERIC_WRITE, FILE_SHARE_READ);
        ASSERT_TRUE(writer.isOpen());
        EXPECT_EQ(errorCodeOf([&] { write(temp.notes(), "a"); }), 5);
        // The store reads only what no one writes meanwhile.
        EXPECT_EQ(errorCodeOf([&] { read(temp.notes(), "a"); }), 5);
        deleteNote(temp.notes(), "a");
    }
    EXPECT_EQ(readBytes(notes + L"a.txt"), kOld);
    EXPECT_EQ(namesIn(notes).size(), 3u) << ::testing::PrintToString(namesIn(notes));
}

// While the store reads a note, others may read it but not write it.
TEST(Win32Sharing, ReadingLetsOthersReadButNotWrite)
{
    TempFolder temp;
    const std::wstring notes = temp.notesPath();
    noteAndFolder(notes);
    bool checked = false;
    store::ReadNoteLines(temp.notes(), "a", [&](std::string_view) {
        if (checked)
            return;
        checked = true;
        EXPECT_TRUE(OpenFile(notes + L"a.txt", GENERIC_READ, FILE_SHARE_READ).isOpen());
        EXPECT_FALSE(OpenFile(notes + L"a.txt", GENERIC_WRITE, kShareAll).isOpen());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(errorCodeOf([&] { write(temp.notes(), "a"); }), 5);
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(readBytes(notes + L"a.txt"), kOld);
}

} // namespace
