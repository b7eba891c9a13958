// Titles reach Windows as UTF-16 names and come back from the listing as UTF-8;
// Windows names ignore letter case.
#include "../NotesFolderTest.h"
#include "Win32Files.h"

#include "store/NoteStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace win32test;

namespace {

// Checks the note store against the real Windows file system: titles are written through the
// store, then the folder is read back both directly and through the store's own listing. The
// parameterised test takes one title at a time through save, list and load. The later tests plant
// files or folders first and then reach them by titles spelled differently. Each test works in its
// own TempFolder and makes the notes folder itself before use.
struct Utf8Title {
    const char *name;
    const char *title;       // UTF-8, as the windows hand it over
    const wchar_t *fileName; // what Windows must show: title + ".txt"
};

class Win32Utf8Title : public ::testing::TestWithParam<Utf8Title> {};

TEST_P(Win32Utf8Title, RoundTripsThroughUtf16Names)
{
    TempFolder temp;
    const Utf8Title &test = GetParam();
    const std::wstring expected = test.fileName;
    const std::size_t slash = expected.rfind(L'\\');
    const std::wstring folder =
        temp.notesPath() + (slash == std::wstring::npos ? L"" : expected.substr(0, slash + 1));
    CreateDirectoryW(temp.notesPath().c_str(), nullptr);
    // For a title without a subfolder this names the folder just made; the call then fails
    // harmlessly, so its result is not checked.
    CreateDirectoryW(folder.c_str(), nullptr);

    const std::string text = "inhoud \xe2\x82\xac";
    store::WriteNoteFile(temp.notes(), test.title, text, store::keepingNothing);
    const std::wstring name = slash == std::wstring::npos ? expected : expected.substr(slash + 1);
    // Comparing the whole listing also catches a second file left beside the note.
    EXPECT_EQ(namesIn(folder), std::vector<std::wstring>{name});
    EXPECT_EQ(store::ListNoteTitles(temp.notes()).strings(), std::vector<std::string>{test.title});
    // The text was saved without a line end; it comes back with one added.
    EXPECT_EQ(loadedText(temp.notes(), test.title), text + "\r\n");
}

// The name field becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Titles, Win32Utf8Title,
    ::testing::Values(
        Utf8Title{"Latin", "Caf\xc3\xa9", L"Caf\u00e9.txt"},
        Utf8Title{"Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", L"\u65e5\u672c\u8a9e.txt"},
        // Outside the basic plane: two UTF-16 units for one character.
        Utf8Title{"Emoji", "lach \xf0\x9f\x98\x80", L"lach \U0001F600.txt"},
        Utf8Title{"Subfolder", "Lijst\xc3\xa9\\\xce\xa9mega", L"Lijst\u00e9\\\u03a9mega.txt"}),
    [](const ::testing::TestParamInfo<Utf8Title> &info) { return std::string(info.param.name); });

TEST(Win32LetterCase, ReportTxtIsTheNoteReportForEveryOperation)
{
    TempFolder temp;
    CreateDirectoryW(temp.notesPath().c_str(), nullptr);
    writeBytes(temp.notesPath() + L"Report.TXT", "eerste\r\n");

    EXPECT_EQ(store::ListNoteTitles(temp.notes()).strings(), std::vector<std::string>{"Report"});
    EXPECT_EQ(loadedText(temp.notes(), "Report"), "eerste\r\n");
    EXPECT_EQ(loadedText(temp.notes(), "REPORT"), "eerste\r\n");

    store::WriteNoteFile(temp.notes(), "report", "tweede", store::keepingNothing);
    ASSERT_EQ(namesIn(temp.notesPath()).size(), 1u) << "a second file next to Report.TXT";
    // This path matches in any case, so the check does not settle which spelling the save leaves
    // on disk.
    EXPECT_EQ(readBytes(temp.notesPath() + L"report.txt"), "tweede\r\n");
    EXPECT_EQ(store::ListNoteTitles(temp.notes()).size(), 1u);

    deleteNote(temp.notes(), "rEpOrT");
    EXPECT_TRUE(namesIn(temp.notesPath()).empty());
}

TEST(Win32LetterCase, SubfolderNamesIgnoreCaseToo)
{
    TempFolder temp;
    CreateDirectoryW(temp.notesPath().c_str(), nullptr);
    CreateDirectoryW((temp.notesPath() + L"Werk").c_str(), nullptr);
    // The title uses a forward slash and capitals; the listing gives a backslash and the folder's
    // case on disk.
    store::WriteNoteFile(temp.notes(), "WERK/plan", "y", store::keepingNothing);
    EXPECT_EQ(readBytes(temp.notesPath() + L"Werk\\plan.txt"), "y\r\n");
    EXPECT_EQ(store::ListNoteTitles(temp.notes()).strings(),
              std::vector<std::string>{"Werk\\plan"});
}

// Windows drops dots and blanks at the end of a folder's name: such a title
// would save into another folder than it names, and never be listed as itself.
TEST(Win32FolderNames, TrailingDotOrBlankInAFolderNameIsRefused)
{
    TempFolder temp;
    CreateDirectoryW(temp.notesPath().c_str(), nullptr);
    // The folder must exist: a name trimmed to "Werk" would then let the save succeed, and the
    // test would notice.
    CreateDirectoryW((temp.notesPath() + L"Werk").c_str(), nullptr);
    for (const char *title : {"Werk.\\plan", "Werk \\plan", "Werk./plan"})
        EXPECT_EQ(errorCodeOf([&] {
                      store::WriteNoteFile(temp.notes(), title, "x", store::keepingNothing);
                  }),
                  3)
            << title;
    EXPECT_EQ(namesIn(temp.notesPath() + L"Werk\\"), std::vector<std::wstring>{});
}

} // namespace
