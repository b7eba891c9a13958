#include "NotesFolderTest.h"
#include "StoreCases.h"

#include "store/NoteStore.h"

#include <fstream>

namespace {

class ListNoteTitlesTest : public NotesFolderTest,
                           public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListNoteTitlesTest, ListsTheNotesInListOrder)
{
    const ListCase &tested = GetParam();
    std::filesystem::create_directories(notesPath());
    for (const std::string &file : tested.files)
        put(file);
    for (const std::string &hidden : tested.hiddenFolders)
        hideFolder(notesPath() / hidden);

    EXPECT_EQ(store::ListNoteTitles(folder()), tested.titles);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListNoteTitlesTest, ::testing::ValuesIn(kListCases),
                         [](const auto &info) { return std::string(info.param.name); });

class ListNoteTitlesFolderTest : public NotesFolderTest {};

TEST_F(ListNoteTitlesFolderTest, MissingFolderGivesEmptyList)
{
    EXPECT_TRUE(store::ListNoteTitles(folder()).empty());
}

TEST_F(ListNoteTitlesFolderTest, FileInPlaceOfTheFolderGivesEmptyList)
{
    std::ofstream(notesPath()) << "geen map";
    EXPECT_TRUE(store::ListNoteTitles(folder()).empty());
}

TEST_F(ListNoteTitlesFolderTest, EveryListedTitleOpensTheListedFile)
{
    put("Report.TXT", "rapport");
    put("x.txt.txt", "x");
    put("x.txt", "andere");
    put("Werk/plan.txt", "plan");
    for (const std::string &title : store::ListNoteTitles(folder())) {
        const std::string expected = title == "Report" ? "rapport"
            : title == "x.txt"                         ? "x"
            : title == "x"                             ? "andere"
                                                       : "plan";
        EXPECT_EQ(loadedText(title), expected + "\r\n") << title;
    }
}

} // namespace
