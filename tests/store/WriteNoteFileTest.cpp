/*
 * Saves notes with store::WriteNoteFile into the folder of the NotesFolderTest fixture and
 * compares the bytes, file names and titles found there afterwards. One suite makes a single save
 * for each entry of kWriteCases. The other covers what one save cannot show: a missing folder,
 * overwriting, repeated load and save, and a large text.
 */
#include "NotesFolderTest.h"
#include "StoreCases.h"

#include "store/NoteStore.h"

namespace {

class WriteNoteFileTest : public NotesFolderTest,
                          public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteNoteFileTest, StoresTheTextWithOneFinalCrLf)
{
    store::WriteNoteFile(folder(), "notitie", GetParam().text, store::keepingNothing);
    EXPECT_EQ(bytesOf("notitie.txt"), GetParam().fileBytes);
    // Comparing the whole set of names also catches a temporary or backup file left beside the
    // note.
    EXPECT_EQ(namesIn(), std::set<std::string>{"notitie.txt"});
}

// GoogleTest builds each test's name from this string, so case names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WriteNoteFileTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

class WriteNoteFileFolderTest : public NotesFolderTest {};

TEST_F(WriteNoteFileFolderTest, FirstSaveCreatesTheFolder)
{
    ASSERT_TRUE(store::ListNoteTitles(folder()).empty());
    store::WriteNoteFile(folder(), "eerste", "hallo", store::keepingNothing);
    EXPECT_EQ(bytesOf("eerste.txt"), "hallo\r\n");
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"eerste"});
}

TEST_F(WriteNoteFileFolderTest, FolderWhoseParentIsMissingIsNotCreated)
{
    // Two levels are missing, "ontbreekt" and "Zimrel" below it. The separator is added by hand
    // because joining paths leaves none at the end.
    const std::string deep = (root() / "ontbreekt" / "Zimrel").string()
                             + static_cast<char>(std::filesystem::path::preferred_separator);
    EXPECT_EQ(errorCodeOf([&] { store::WriteNoteFile(deep, "a", "x", store::keepingNothing); }), 3);
    EXPECT_FALSE(std::filesystem::exists(root() / "ontbreekt"));
}

TEST_F(WriteNoteFileFolderTest, SaveOverwritesTheNoteOfTheSameTitle)
{
    store::WriteNoteFile(folder(), "a", "eerste", store::keepingNothing);
    store::WriteNoteFile(folder(), "a", "tweede", store::keepingNothing);
    EXPECT_EQ(bytesOf("a.txt"), "tweede\r\n");
    EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
}

// Load, change, save and load again gives back exactly the saved text: the
// note does not grow by an empty line at every save.
TEST_F(WriteNoteFileFolderTest, SavingTheLoadedTextKeepsItUnchanged)
{
    store::WriteNoteFile(folder(), "a", "a", store::keepingNothing);
    const std::string loaded = loadedText("a");
    // "a\r\n" splits into "a" and "\r\n", so the "b" lands before the line end, as if typed at the
    // end of the line.
    const std::string edited = loaded.substr(0, 1) + "b" + loaded.substr(1);
    ASSERT_EQ(edited, "ab\r\n");
    for (int save = 0; save < 3; ++save) {
        store::WriteNoteFile(folder(), "a", loadedText("a"), store::keepingNothing);
        EXPECT_EQ(loadedText("a"), "a\r\n");
    }
    store::WriteNoteFile(folder(), "a", edited, store::keepingNothing);
    EXPECT_EQ(bytesOf("a.txt"), "ab\r\n");
    EXPECT_EQ(loadedText("a"), edited);
}

TEST_F(WriteNoteFileFolderTest, LargeTextIsStoredWhole)
{
    // The text already ends in CR LF, so the file must equal it with nothing added: 1,288,890
    // bytes.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "regel " + std::to_string(i) + "\r\n";
    store::WriteNoteFile(folder(), "groot", text, store::keepingNothing);
    EXPECT_EQ(bytesOf("groot.txt"), text);
}

} // namespace
