// File names that only POSIX holds side by side or at all: names equal but for
// letter case, backslashes and drive letters in a name, hidden folders, the
// note's extension in several cases.
#ifndef _WIN32

#include "NotesFolderTest.h"

#include "store/NoteStore.h"

namespace {

class PosixNamesTest : public NotesFolderTest {};

// Names that differ only in letter case keep one order on every run: the
// first byte that differs decides.
TEST_F(PosixNamesTest, NamesEqualButForCaseListInByteOrder)
{
    for (const char *name : {"b.txt", "B.txt", "aB.txt", "Ab.txt", "ab c.txt", "Ab.txtx.txt"})
        put(name);
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(),
              (std::vector<std::string>{"b", "B", "Ab.txtx", "aB", "Ab", "ab c"}));
}

TEST_F(PosixNamesTest, NamesNoTitleCanOpenAreNotListed)
{
    put("a\\b.txt");
    put("map\\in/c.txt");
    put("C:x.txt");
    put("ok.txt");
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"ok"});
}

// The listing never enters a hidden folder, so no title may lead into one:
// a note saved there would never be listed.
TEST_F(PosixNamesTest, TitleInAHiddenFolderIsRefused)
{
    put(".verborgen/a.txt", "oud");
    EXPECT_EQ(errorCodeOf([&] { loadedText(".verborgen\\a"); }), 3);
    EXPECT_EQ(errorCodeOf([&] {
                  store::WriteNoteFile(folder(), ".verborgen/a", "x", store::keepingNothing);
              }),
              3);
    EXPECT_EQ(errorCodeOf([&] { deleteNote(folder(), ".verborgen\\a"); }), 3);
    EXPECT_EQ(bytesOf(".verborgen/a.txt"), "oud");
}

TEST_F(PosixNamesTest, ExactExtensionWinsOverOtherCases)
{
    put("Report.txt", "klein");
    put("Report.TXT", "groot");
    put("Memo.Txt", "gemengd");
    put("Memo.TXT", "hoofdletters");
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(),
              (std::vector<std::string>{"Report", "Memo"}));
    EXPECT_EQ(loadedText("Report"), "klein\r\n");
    // Without the exact name the first in listing order is the note.
    EXPECT_EQ(loadedText("Memo"), "hoofdletters\r\n");
    store::WriteNoteFile(folder(), "Memo", "nieuw", store::keepingNothing);
    EXPECT_EQ(bytesOf("Memo.TXT"), "nieuw\r\n");
    EXPECT_EQ(bytesOf("Memo.Txt"), "gemengd");
}

} // namespace

#endif
