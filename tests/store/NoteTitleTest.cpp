/*
 * Checks which titles can name a note, which file a title leads to, and which error code a refusal
 * gives. The fixture tests save, list, load and delete real files, so a title has to mean the same
 * note on each of these paths. The NameRulesTest cases call the functions of store::core directly
 * and pass the platform's rules in, so the rules of POSIX and Windows are both checked wherever
 * the tests run. Code 3 stands for a title or path that cannot be used, code 2 for a note that is
 * not there.
 */
#include "NotesFolderTest.h"
#include "StoreCases.h"

#include "store/NoteStore.h"
#include "store/core/NoteNames.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// On Windows preferred_separator is a wchar_t, hence the cast; the separator is ASCII on both
// platforms and fits a char.
constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

class RefusedTitleTest : public NotesFolderTest,
                         public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedTitleTest, ReadWriteAndDeleteRefuseWithInvalidFilename)
{
    const std::string &title = GetParam();
    put("a/b.txt", "binnen");
    std::ofstream(root() / "buiten.txt") << "buiten";
    // The subfolder "a" serves as a notes folder of its own, with files both in it and outside the
    // real one. A title that climbed would have something to hit: "..\buiten" from folder() would
    // reach buiten.txt in the root.
    const std::string a = folder() + "a" + kSeparator;

    EXPECT_EQ(errorCodeOf([&] { loadedText(title); }), 3);
    EXPECT_EQ(errorCodeOf([&] { store::WriteNoteFile(a, title, "nieuw", store::keepingNothing); }),
              3);
    EXPECT_EQ(
        errorCodeOf([&] { store::WriteNoteFile(folder(), title, "nieuw", store::keepingNothing); }),
        3);
    EXPECT_EQ(errorCodeOf([&] { deleteNote(a, title); }), 3);

    // Names are compared at all three levels, the root, the notes folder and "a", so a file made
    // by a refused save or removed by a refused delete would show.
    std::set<std::string> rootNames;
    for (const fs::directory_entry &entry : fs::directory_iterator(root()))
        rootNames.insert(entry.path().filename().string());
    EXPECT_EQ(rootNames, (std::set<std::string>{"Zimrel", "buiten.txt"}));
    EXPECT_EQ(namesIn(), std::set<std::string>{"a"});
    EXPECT_EQ(namesIn("a"), std::set<std::string>{"b.txt"});
}

INSTANTIATE_TEST_SUITE_P(Titles, RefusedTitleTest, ::testing::ValuesIn(kRefusedTitles));

class AcceptedTitleTest : public NotesFolderTest,
                          public ::testing::WithParamInterface<std::string> {};

TEST_P(AcceptedTitleTest, SavedNoteIsListedAsItselfAndReadsBack)
{
    std::string listed = GetParam();
    std::replace(listed.begin(), listed.end(), '/', '\\');
    // Made beforehand because a save does not make a missing subfolder. Being empty it adds no
    // title, so the list below still holds just the saved note.
    put("Werk/");
    store::WriteNoteFile(folder(), GetParam(), "tekst", store::keepingNothing);
    const std::vector<std::string> titles = store::ListNoteTitles(folder()).strings();
    EXPECT_EQ(titles, std::vector<std::string>{listed});
    EXPECT_EQ(loadedText(listed), "tekst\r\n");
}

INSTANTIATE_TEST_SUITE_P(Titles, AcceptedTitleTest, ::testing::ValuesIn(kAcceptedTitles));

class NoteTitleTest : public NotesFolderTest {};

TEST_F(NoteTitleTest, SubfolderTitles)
{
    put("Werk/plan.txt", "plan");
    ASSERT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"Werk\\plan"});
    EXPECT_EQ(loadedText("Werk\\plan"), "plan\r\n");
    store::WriteNoteFile(folder(), "Werk\\plan", "nieuw", store::keepingNothing);
    EXPECT_EQ(bytesOf("Werk/plan.txt"), "nieuw\r\n");
    deleteNote(folder(), "Werk\\plan");
    EXPECT_EQ(namesIn("Werk"), std::set<std::string>{});
}

TEST_F(NoteTitleTest, ForwardSlashCountsAsBackslash)
{
    put("Werk/");
    store::WriteNoteFile(folder(), "Werk/plan", "x", store::keepingNothing);
    EXPECT_EQ(bytesOf("Werk/plan.txt"), "x\r\n");
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"Werk\\plan"});
    EXPECT_EQ(loadedText("Werk/plan"), "x\r\n");
    deleteNote(folder(), "Werk/plan");
    EXPECT_FALSE(fs::exists(notesPath() / "Werk" / "plan.txt"));
}

TEST_F(NoteTitleTest, MissingSubfolderIsInvalidFilename)
{
    put("a.txt");
    // A missing subfolder gives 3, in saving as in reading, where a missing note in an existing
    // folder gives 2. The names checked afterwards show that the failed save did not make
    // "Nergens".
    EXPECT_EQ(errorCodeOf([&] {
                  store::WriteNoteFile(folder(), "Nergens/plan", "x", store::keepingNothing);
              }),
              3);
    EXPECT_EQ(errorCodeOf([&] { loadedText("Nergens\\plan"); }), 3);
    EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
}

TEST_F(NoteTitleTest, ExtensionInOtherCaseIsTheSameNote)
{
    put("Report.TXT", "oud");
    ASSERT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"Report"});
    EXPECT_EQ(loadedText("Report"), "oud\r\n");

    store::WriteNoteFile(folder(), "Report", "nieuw", store::keepingNothing);
    // Either spelling of the extension may remain after the save. What matters is that there is
    // one file, with the new text, and not a Report.txt beside the old Report.TXT.
    ASSERT_EQ(namesIn().size(), 1u);
    EXPECT_EQ(bytesOf(*namesIn().begin()), "nieuw\r\n");

    deleteNote(folder(), "Report");
    EXPECT_TRUE(namesIn().empty());
}

TEST_F(NoteTitleTest, MissingNoteIsFileNotFound)
{
    put("a.txt");
    // Caught by hand rather than through errorCodeOf, since the message is checked as well as the
    // code.
    try {
        loadedText("b");
        FAIL() << "no error";
    } catch (const store::EInOutError &error) {
        EXPECT_EQ(error.code(), 2);
        EXPECT_STREQ(error.what(), "File not found");
    }
}

TEST_F(NoteTitleTest, NameTooLongIsInvalidFilename)
{
    put("a.txt", "oud");
    // With ".txt" the name is 304 bytes, over the 255 that common file systems allow. Reading it
    // must give 3 too, not the 2 of a missing note.
    const std::string longTitle(300, 'n');
    EXPECT_EQ(errorCodeOf([&] { loadedText(longTitle); }), 3);
    EXPECT_EQ(
        errorCodeOf([&] { store::WriteNoteFile(folder(), longTitle, "x", store::keepingNothing); }),
        3);
    EXPECT_EQ(namesIn(), std::set<std::string>{"a.txt"});
}

TEST_F(NoteTitleTest, DeleteOfAMissingNoteSaysNothing)
{
    EXPECT_NO_THROW(deleteNote(folder(), "weg"));
    put("a.txt");
    EXPECT_NO_THROW(deleteNote(folder(), "weg"));
    deleteNote(folder(), "a");
    EXPECT_TRUE(namesIn().empty());
}

TEST(NoteFileNameTest, JoinsFolderTitleAndExtension)
{
    // A plain join: the folder brings its own trailing separator, and the title's backslash stays
    // as it is on either platform. It is notePath, tested below, that converts separators.
    EXPECT_EQ(store::NoteFileName("C:\\Notes\\Zimrel\\", "Werk\\plan"),
              "C:\\Notes\\Zimrel\\Werk\\plan.txt");
}

// The rules of both platforms, whichever this is: a folder name that each
// platform hides or changes is refused there alone, a note's own name never.
TEST(NameRulesTest, FolderNamesAndSeparatorsOfEachPlatform)
{
    using store::core::kPosixNames;
    using store::core::kWindowsNames;
    // A title with the answer expected under each platform's rules. Folder parts are judged more
    // strictly than the last part, because the note's name still gets ".txt": "Werk\plan." becomes
    // "plan..txt", which no longer ends in a dot. A device name counts in any letter case and with
    // an extension, as "Com1.old" shows, while "COM10" is an ordinary name. The literal "a\x01"
    // "b" is split because the escape would otherwise take the b as another hex digit.
    struct Case {
        const char *title;
        bool onPosix;
        bool onWindows;
    };
    // clang-format off
    const Case cases[] = {
        {"Werk\\plan",   true,  true},
        {".map\\plan",   false, true},  // hidden on POSIX
        {"Werk.\\plan",  true,  false}, // Windows drops the dot
        {"Werk /plan",   true,  false}, // and the blank
        {"Werk\\plan.",  true,  true},
        {".plan",        true,  true},
        // Names that Windows reads as devices or streams, or refuses.
        {"nul",          true,  false},
        {"Werk\\Com1.old", true, false},
        {"lpt1 ",        true,  false},
        {"COM\xc2\xb9",  true,  false},
        {"COM10",        true,  true},
        {"console",      true,  true},
        {"ab:c",         true,  false},
        {"AUX\\plan",    true,  false},
        {"a|b",          true,  false},
        {"wat?",         true,  false},
        {"a\x01" "b",    true,  false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(store::core::isValidTitle(c.title, kPosixNames), c.onPosix);
        EXPECT_EQ(store::core::isValidTitle(c.title, kWindowsNames), c.onWindows);
    }
    // Both kinds of separator in a title become the platform's own.
    EXPECT_EQ(store::core::notePath("/n/", "a\\b/c", kPosixNames), "/n/a/b/c.txt");
    EXPECT_EQ(store::core::notePath("C:\\n\\", "a\\b/c", kWindowsNames), "C:\\n\\a\\b\\c.txt");
    // The offset just past the last separator: in "/n/a/b.txt" that is the slash at 4, so the name
    // starts at 5.
    EXPECT_EQ(store::core::fileNameStart("/n/a/b.txt", kPosixNames), 5u);
    EXPECT_EQ(store::core::fileNameStart("C:\\n\\b.txt", kWindowsNames), 5u);
}

// A title that the listing would not show is told from one that Windows
// reserves (each has its own code for the user); the first outweighs the
// second. A path is bounded in UTF-16 units, as Windows counts.
TEST(NameRulesTest, FaultsAndTheBoundOfAPath)
{
    using store::core::kWindowsNames;
    using store::core::TitleFault;
    EXPECT_EQ(store::core::titleFault("nul", kWindowsNames), TitleFault::Reserved);
    // Both faults are present here and in the next title, in opposite order, so the answer cannot
    // depend on which part is looked at first.
    EXPECT_EQ(store::core::titleFault("Werk.\\nul", kWindowsNames), TitleFault::Unlisted);
    EXPECT_EQ(store::core::titleFault("nul\\..", kWindowsNames), TitleFault::Unlisted);
    EXPECT_EQ(store::core::titleFault("nul", store::core::kPosixNames), TitleFault::None);

    // "C:\\n\\" and ".txt" take nine units; an emoji takes two, "é" one.
    const std::string emoji = "\xf0\x9f\x98\x80";
    // Two units for the emoji, one for "é" and one for "a", though they take seven bytes in UTF-8.
    EXPECT_EQ(store::core::utf16Units(emoji + "\xc3\xa9" + "a"), 4u);
    for (const auto &[title, fits] :
         std::vector<std::pair<std::string, bool>>{{std::string(246, 'n'), true},
                                                   {std::string(247, 'n'), false},
                                                   {std::string(244, 'n') + emoji, true},
                                                   {std::string(245, 'n') + emoji, false},
                                                   {std::string(245, 'n') + "\xc3\xa9", true}}) {
        // The most that fits is 255 units: 246 + 9 = 255 passes and 247 + 9 = 256 does not. With
        // the emoji, 244 + 2 + 9 = 255 passes although it is 257 bytes, so a count of bytes would
        // refuse it wrongly.
        EXPECT_EQ(store::core::fitsPath("C:\\n\\", title, kWindowsNames), fits) << title.size();
        // The POSIX rules set no such bound here: even the doubled titles, up to 498 bytes, pass.
        EXPECT_TRUE(store::core::fitsPath("/n/", title + title, store::core::kPosixNames));
    }

    // Takes a whole path, so the "\\?\" start and the drive's colon must pass although '?' and ':'
    // are refused inside a name. A device name counts as a folder too, as "con" does in the next
    // line.
    EXPECT_TRUE(store::core::hasNoReservedName("\\\\?\\C:\\n\\a.txt", kWindowsNames));
    EXPECT_FALSE(store::core::hasNoReservedName("C:\\n\\con\\a.txt", kWindowsNames));
    EXPECT_FALSE(store::core::hasNoReservedName("C:\\n\\a:b.txt", kWindowsNames));
    EXPECT_TRUE(store::core::hasNoReservedName("/n/a:b.txt", store::core::kPosixNames));
}

// The listing's check of one folder's names agrees with the check of the
// whole title, wherever in a name a separator or a NUL byte stands (the names
// are looked at eight bytes at a time, and the rest one by one).
TEST(NameRulesTest, NamesOfOneFolderAreCheckedAsWholeTitles)
{
    for (const std::string folders : {"", "Werk\\"}) {
        // Lengths up to 20 cover names shorter than one group of eight, exact groups, and two
        // groups with a rest of four.
        for (std::size_t length = 1; length <= 20; ++length) {
            // When `at` equals the length no byte is replaced, which leaves a plain name; 'x' is
            // an ordinary byte for comparison.
            for (std::size_t at = 0; at <= length; ++at) {
                for (const char odd : {'\\', '/', '\0', 'x'}) {
                    std::string name(length, 'n');
                    if (at < length)
                        name[at] = odd;
                    // PrintToString writes a NUL as an escape, so the trace shows the whole name.
                    SCOPED_TRACE(testing::PrintToString(folders + name));
                    for (const auto &rules : {store::core::kPosixNames, store::core::kWindowsNames})
                        EXPECT_EQ(store::core::isValidTitleIn(folders, name, rules),
                                  store::core::isValidTitle(folders + name, rules));
                }
            }
        }
    }
}

TEST(EInOutErrorTest, MessagesOfTheCodes)
{
    EXPECT_EQ(store::EInOutError(2).what(), std::string("File not found"));
    EXPECT_EQ(store::EInOutError(3).what(), std::string("Invalid filename"));
    EXPECT_EQ(store::EInOutError(4).what(), std::string("Too many open files"));
    EXPECT_EQ(store::EInOutError(5).what(), std::string("Access denied"));
    EXPECT_EQ(store::EInOutError(15).what(), std::string("Invalid drive specified"));
    EXPECT_EQ(store::EInOutError(101).what(), std::string("Disk Full"));
    EXPECT_EQ(store::EInOutError(150).what(), std::string("Unknown Run-Time error : 150"));
    // The number is padded with zeros to three digits, and a longer one such as 1234 is shown in
    // full.
    EXPECT_EQ(store::EInOutError(7).what(), std::string("Unknown Run-Time error : 007"));
    EXPECT_EQ(store::EInOutError(1234).what(), std::string("Unknown Run-Time error : 1234"));
    EXPECT_EQ(store::EInOutError(150).code(), 150);
}

TEST(GetNotesFolderTest, FolderZimrelInLocalAppData)
{
    // The base has no trailing separator and its folder is not made here: the result is text
    // alone. It must end in a separator, since titles are joined straight onto it.
    const std::string base = (fs::temp_directory_path() / "lokaal").string();
    ScopedEnv variable("LOCALAPPDATA", base.c_str());
    EXPECT_EQ(store::GetNotesFolder(), base + kSeparator + "Zimrel" + kSeparator);
}

} // namespace
