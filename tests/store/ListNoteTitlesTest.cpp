/*
 * Builds note folders on disk and checks what store::ListNoteTitles makes of them: which titles
 * come out, in what order, and whether a title leads back to the file it was listed for. A table
 * of cases drives the order test, while the tests without parameters set up their own folders.
 * ListNoteTitles can also be given an earlier NoteTitles to fill again, and what that one held
 * must not show in the new list.
 */
#include "NotesFolderTest.h"
#include "StoreCases.h"

#include "store/NoteStore.h"

#include <algorithm>
#include <cstdio>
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

    const store::NoteTitles plain = store::ListNoteTitles(folder());
    EXPECT_EQ(plain.strings(), tested.titles);
    // Listed again in the room of an earlier list, one of other titles or
    // this very one: the same list.
    store::NoteTitles other{std::string(4096, 'x'), {}};
    // Makes 4096 titles of one byte each: an end is the offset just past its title, so they run 1,
    // 2, up to 4096.
    for (std::size_t end = 1; end <= other.bytes.size(); ++end)
        other.ends.push_back(end);
    EXPECT_EQ(store::ListNoteTitles(folder(), std::move(other)).strings(), tested.titles);
    EXPECT_EQ(store::ListNoteTitles(folder(), plain).strings(), tested.titles);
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

// Enough long titles to fill the packed list many times over its first size.
TEST_F(ListNoteTitlesFolderTest, ManyNotesAreListedWhole)
{
    std::vector<std::string> expected;
    for (const std::string folder : {"", "map a\\", "map b\\"}) {
        for (int i = 0; i < 300; ++i) {
            char stem[64];
            std::snprintf(stem, sizeof stem, "notitie %03d met een lange naam", i);
            std::string path = folder + stem;
            std::replace(path.begin(), path.end(), '\\', '/');
            put(path + ".txt");
            expected.push_back(folder + stem);
        }
    }
    // Built in rising order but listed in falling order: "map b\notitie 299 ..." comes first and
    // "notitie 000 ..." from the top folder last.
    std::reverse(expected.begin(), expected.end());
    store::NoteTitles titles = store::ListNoteTitles(folder());
    EXPECT_EQ(titles.strings(), expected);
    // The last end must be the size of the bytes, so nothing trails the last title.
    EXPECT_EQ(titles.bytes.size(), titles.ends.back());
    // The second time in the room the first took, grown folder by folder.
    titles = store::ListNoteTitles(folder(), std::move(titles));
    EXPECT_EQ(titles.strings(), expected);
    EXPECT_EQ(titles.bytes.size(), titles.ends.back());
}

TEST_F(ListNoteTitlesFolderTest, EveryListedTitleOpensTheListedFile)
{
    put("Report.TXT", "rapport");
    put("x.txt.txt", "x");
    put("x.txt", "andere");
    put("Werk/plan.txt", "plan");
    for (const std::string &title : store::ListNoteTitles(folder()).strings()) {
        // Only the last extension is taken off, so x.txt.txt is listed as "x.txt" and x.txt as
        // "x". A title not named here is expected to hold "plan".
        const std::string expected = title == "Report"  ? "rapport"
                                     : title == "x.txt" ? "x"
                                     : title == "x"     ? "andere"
                                                        : "plan";
        EXPECT_EQ(loadedText(title), expected + "\r\n") << title;
    }
}

} // namespace
