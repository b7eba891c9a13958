// The other ways a Windows file system lets a name reach a file: a short 8.3
// name, a folder the listing does not enter, names that only a \\?\ path or
// another system can make. No title but the one the list shows opens a note,
// and every title the list shows opens its note.
#include "../NotesFolderTest.h"
#include "Win32Files.h"

#include "store/HiddenNames.h"
#include "store/NoteStore.h"
#include "store/StepSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace win32test;

namespace {

class Win32OtherNames : public ::testing::Test {
protected:
    Win32OtherNames() { CreateDirectoryW(notes.c_str(), nullptr); }

    TempFolder temp;
    const std::wstring notes = temp.notesPath();
};

// One operation of the note windows on a title.
struct Operation {
    const char *name;
    bool saves;
    std::function<void(const std::string &notes, const std::string &title)> run;
};

const Operation kOperations[] = {
    {"read", false, [](const std::string &n, const std::string &t) { loadedText(n, t); }},
    {"save of the new-note window", true,
     [](const std::string &n, const std::string &t) {
         store::WriteNoteFile(n, t, "nieuw", store::keepingNothing);
     }},
    {"save of the note window", true,
     [](const std::string &n, const std::string &t) {
         store::NoteStamp loaded;
         store::WriteNoteFile(n, t, "nieuw", loaded, "conflict");
     }},
    {"delete", false, [](const std::string &n, const std::string &t) { deleteNote(n, t); }},
};

// Every file below `folder`, with its bytes, as "name=bytes".
std::vector<std::string> contentsOf(const std::wstring &folder)
{
    std::vector<std::string> contents;
    for (const std::wstring &name : namesIn(folder)) {
        if ((attributesOf(folder + name) & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            for (const std::string &inner : contentsOf(folder + name + L"\\"))
                contents.push_back(narrow(name) + "\\" + inner);
        } else {
            contents.push_back(narrow(name) + "=" + readBytes(folder + name));
        }
    }
    std::sort(contents.begin(), contents.end());
    return contents;
}

// The last name of the short form of `path`.
std::wstring shortNameOf(const std::wstring &path)
{
    wchar_t shortPath[MAX_PATH + 1];
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return std::wstring();
    const std::wstring whole(shortPath, length);
    return whole.substr(whole.find_last_of(L'\\') + 1);
}

std::string withoutExtension(const std::wstring &name)
{
    return narrow(name.substr(0, name.size() - 4));
}

// A notes folder made anew for each case, so that a failing case leaves the
// next one nothing.
class FreshNotes {
public:
    explicit FreshNotes(const std::function<void(const std::wstring &notes)> &prepare)
    {
        CreateDirectoryW(notes.c_str(), nullptr);
        prepare(notes);
    }

    TempFolder temp;
    const std::wstring notes = temp.notesPath();
};

// Windows (and Wine) give a long name a second, short one: "Planning notes
// long.txt" is also PLANNI~1.TXT on NTFS, PLAN~MWT.TXT under Wine. Such a title
// is not in the list; it must neither open nor replace the note, and a folder's
// short name must lead no save into the folder under a title the list never
// shows.
TEST(Win32ShortNames, OpenNothing)
{
    const auto prepare = [](const std::wstring &notes) {
        writeBytes(notes + L"Planning notes long.txt", "lang\r\n");
        CreateDirectoryW((notes + L"Werkdocumenten").c_str(), nullptr);
        writeBytes(notes + L"Werkdocumenten\\plan.txt", "plan\r\n");
    };
    std::vector<std::string> titles;
    {
        FreshNotes probe(prepare);
        const std::wstring shortFile = shortNameOf(probe.notes + L"Planning notes long.txt");
        const std::wstring shortFolder = shortNameOf(probe.notes + L"Werkdocumenten");
        if (shortFile == L"Planning notes long.txt" || shortFolder == L"Werkdocumenten")
            GTEST_SKIP() << "this volume gives no short names";
        ASSERT_FALSE(shortFile.empty());
        ASSERT_FALSE(shortFolder.empty());
        titles = {withoutExtension(shortFile), narrow(shortFolder) + "\\plan",
                  narrow(shortFolder) + "\\nieuw"};
    }
    for (const std::string &title : titles) {
        for (const Operation &operation : kOperations) {
            SCOPED_TRACE(title + ", " + operation.name);
            FreshNotes fresh(prepare);
            const std::vector<std::string> before = contentsOf(fresh.notes);
            EXPECT_EQ(errorCodeOf([&] { operation.run(fresh.temp.notes(), title); }), 3);
            EXPECT_EQ(contentsOf(fresh.notes), before);
            EXPECT_EQ(loadedText(fresh.temp.notes(), "Planning notes long"), "lang\r\n");
            EXPECT_EQ(loadedText(fresh.temp.notes(), "werkdocumenten\\plan"), "plan\r\n");
        }
    }
}

// The listing enters no hidden or system folder (under Wine a folder whose name
// starts with a dot is hidden too): a title into one is refused, so that
// whatever a save accepts is listed afterwards.
TEST(Win32SkippedFolders, TakeNoNote)
{
    const std::vector<std::pair<std::wstring, DWORD>> folders = {
        {L"Verborgen", FILE_ATTRIBUTE_HIDDEN},
        {L"Systeem", FILE_ATTRIBUTE_SYSTEM},
        {L".map", 0},
        {L"Open", 0},
    };
    for (const auto &[wideFolder, attributes] : folders) {
        const auto prepare = [&](const std::wstring &notes) {
            CreateDirectoryW((notes + wideFolder).c_str(), nullptr);
            writeBytes(notes + wideFolder + L"\\oud.txt", "oud\r\n");
            if (attributes != 0)
                setAttributes(notes + wideFolder, attributes);
        };
        const std::string folder = narrow(wideFolder);
        for (const Operation &operation : kOperations) {
            for (const std::string &title : {folder + "\\oud", folder + "\\nieuw"}) {
                SCOPED_TRACE(title + ", " + operation.name);
                FreshNotes fresh(prepare);
                const bool skipped = (attributesOf(fresh.notes + wideFolder)
                                      & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
                                     != 0;
                const std::vector<std::string> before = contentsOf(fresh.notes);
                const int code = errorCodeOf([&] { operation.run(fresh.temp.notes(), title); });
                const std::vector<std::string> listed =
                    store::ListNoteTitles(fresh.temp.notes()).strings();
                if (skipped) {
                    EXPECT_EQ(code, 3);
                    EXPECT_EQ(contentsOf(fresh.notes), before);
                } else if (code == 0 && operation.saves) {
                    EXPECT_EQ(std::count(listed.begin(), listed.end(), title), 1);
                }
            }
        }
    }
}

// Names that Windows gives another meaning, made through the \\?\ prefix that
// takes every name as it is (another program may use it), and a note whose
// path is longer than the store takes: none of them is listed, as none of them
// opens; every title that is listed opens its note.
TEST_F(Win32OtherNames, ListingShowsOnlyTitlesThatOpen)
{
    const std::wstring prefixed = L"\\\\?\\" + notes;
    for (const wchar_t *name :
         {L"NUL.txt", L"con.txt", L"lpt1 .txt", L"COM\u00b9.txt", L"CONIN$.txt", L"goed.txt"})
        writeBytes(prefixed + name, "x\r\n");
    for (const wchar_t *folder : {L"AUX", L"Werk. ", L"Werk"}) {
        ASSERT_TRUE(CreateDirectoryW((prefixed + folder).c_str(), nullptr)) << GetLastError();
        writeBytes(prefixed + folder + L"\\n.txt", "x\r\n");
    }
    // The longest path the store takes is 255 units.
    for (const std::size_t units : {255u, 256u})
        writeBytes(prefixed + std::wstring(units - notes.size() - 4, L'n') + L".txt", "x\r\n");
    const std::string longest(255 - notes.size() - 4, 'n');

    std::vector<std::string> listed = store::ListNoteTitles(temp.notes()).strings();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Werk\\n", "goed", longest}));
    for (const std::string &title : listed)
        EXPECT_EQ(loadedText(temp.notes(), title), "x\r\n") << title;
}

// The same for names that Windows refuses in any path (< > : " | ? * and the
// control characters), which a program on the host gives files all the same:
// Wine shows them as they are, and no open can reach them.
TEST(Win32OtherNamesOfTheHost, ListingShowsOnlyTitlesThatOpenUnderWine)
{
    const std::wstring notes = hostFolder(L"odd-names");
    if (notes.empty())
        GTEST_SKIP() << "only under Wine, where ctest has the host make the names "
                        "(ZIMREL_HOST_FOLDERS)";
    // Windows refuses these names in a path: only the folder's own listing shows them.
    ASSERT_EQ(namesIn(notes).size(), 11u) << "no odd names in " << narrow(notes);
    std::vector<std::string> listed = store::ListNoteTitles(narrow(notes)).strings();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Werk\\goed", "goed"}));
    for (const std::string &title : listed)
        EXPECT_EQ(loadedText(narrow(notes), title), "goed\r\n") << title;
}

// A note of the longest path the store takes (255 units) is saved and
// deleted again and again, meeting another program's version each time: its
// "~" copy and its kept versions are fitted to that bound too, so that each
// is listed and opens by its title, and no name the store makes beside it,
// hidden ones included, is longer than Windows takes without the \\?\ prefix
// (MAX_PATH, 260 with the NUL). Wine takes longer paths: the lengths are
// watched at every step.
TEST_F(Win32OtherNames, NoteOfTheLongestPathIsSavedAndDeletedAgainAndAgain)
{
    const std::string title(255 - notes.size() - 4, 'n');
    const std::wstring note = notes + widen(title) + L".txt";
    std::size_t longest = 0;
    store::onStep = [&](std::string_view) {
        for (const std::wstring &name : namesIn(notes))
            longest = std::max(longest, notes.size() + name.size());
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        writeBytes(note, "oud\r\n");
        store::NoteStamp loaded;
        std::string text;
        store::ReadNoteFile(temp.notes(), title, text, loaded);
        std::vector<std::string> kept;
        for (const char *other : {"ander\r\n", "weer ander\r\n"}) {
            writeBytes(note, other);
            kept.push_back(store::WriteNoteFile(temp.notes(), title, "mijn", loaded, "conflict"));
        }
        writeBytes(note, "nog een ander\r\n");
        kept.push_back(store::DeleteNoteFile(temp.notes(), title, loaded, "conflict"));

        EXPECT_FALSE(exists(note));
        std::vector<std::string> listed = store::ListNoteTitles(temp.notes()).strings();
        for (std::size_t at = 0; at < kept.size(); ++at) {
            EXPECT_TRUE(kept[at].starts_with(title.substr(0, 100))) << kept[at];
            EXPECT_EQ(std::count(listed.begin(), listed.end(), kept[at]), 1) << kept[at];
        }
        EXPECT_EQ(loadedText(temp.notes(), kept[0]), "ander\r\n");
        EXPECT_EQ(loadedText(temp.notes(), kept[1]), "weer ander\r\n");
        EXPECT_EQ(loadedText(temp.notes(), kept[2]), "nog een ander\r\n");
        EXPECT_EQ(listed.size(), kept.size());
        for (const std::string &each : kept)
            deleteNote(temp.notes(), each);
        EXPECT_EQ(namesIn(notes), std::vector<std::wstring>{});
    }
    store::onStep = nullptr;
    EXPECT_EQ(longest, 255u);

    // In the deepest folder the store saves in, the hidden names reach
    // MAX_PATH less the drive (the longest, 68 units, one that bears a note's
    // name drawn); one unit deeper, the save is refused (3) before its first
    // step, and so nothing is ever made there that a later save or delete
    // could not reach.
    for (const std::size_t folderUnits : {std::size_t(257 - 68), std::size_t(257 - 67)}) {
        SCOPED_TRACE(folderUnits);
        const std::string deep(folderUnits - notes.size() - 1, 'd');
        ASSERT_TRUE(CreateDirectoryW((notes + widen(deep)).c_str(), nullptr)) << GetLastError();
        const std::string inDeep = deep + "\\p";
        const int code = errorCodeOf(
            [&] { store::WriteNoteFile(temp.notes(), inDeep, "een", store::keepingNothing); });
        if (folderUnits == 257 - 68) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(loadedText(temp.notes(), inDeep), "een\r\n");
            deleteNote(temp.notes(), inDeep);
        } else {
            EXPECT_EQ(code, 3);
        }
        EXPECT_EQ(namesIn(notes + widen(deep) + L"\\"), std::vector<std::wstring>{});
        RemoveDirectoryW((notes + widen(deep)).c_str());
    }
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How many names (hard links) the file at `path` has; 0 where it cannot be opened.
DWORD namesOf(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return info.nNumberOfLinks;
}

// "a.txt" with a second name "b.txt" (a hard link), loaded into `loaded`.
void hardLinkedNote(const TempFolder &temp, store::NoteStamp &loaded)
{
    const std::wstring notes = temp.notesPath();
    writeBytes(notes + L"a.txt", "oud\r\n");
    ASSERT_TRUE(CreateHardLinkW((notes + L"b.txt").c_str(), (notes + L"a.txt").c_str(), nullptr))
        << GetLastError();
    std::string text;
    store::ReadNoteFile(temp.notes(), "a", text, loaded);
}

// A note with a second name (a hard link) keeps it through every save: the
// text is written into the note itself, after a copy of its old bytes, as on
// POSIX; the copy goes once the new text is on disk.
TEST_F(Win32OtherNames, SaveKeepsTheOtherNameOfAHardLinkedNote)
{
    store::NoteStamp loaded;
    hardLinkedNote(temp, loaded);

    EXPECT_EQ(store::WriteNoteFile(temp.notes(), "a", "nieuw", loaded, "conflict"), "");
    EXPECT_EQ(readBytes(notes + L"b.txt"), "nieuw\r\n");
    // The save met its own text as no change.
    EXPECT_EQ(store::WriteNoteFile(temp.notes(), "a", "nog nieuwer", loaded, "conflict"), "");

    EXPECT_EQ(readBytes(notes + L"a.txt"), "nog nieuwer\r\n");
    EXPECT_EQ(readBytes(notes + L"b.txt"), "nog nieuwer\r\n");
    EXPECT_EQ(namesOf(notes + L"a.txt"), 2u);
    EXPECT_EQ(namesIn(notes), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    // The delete takes the one name; the other keeps the text.
    EXPECT_EQ(store::DeleteNoteFile(temp.notes(), "a", loaded, "conflict"), "");
    EXPECT_EQ(namesIn(notes), std::vector<std::wstring>{L"b.txt"});
    EXPECT_EQ(readBytes(notes + L"b.txt"), "nog nieuwer\r\n");
}

// Another program that wrote the note through its other name since it was
// loaded: the copy of its old bytes is that program's version, kept.
TEST_F(Win32OtherNames, AnotherProgramsVersionOfAHardLinkedNoteIsKept)
{
    store::NoteStamp loaded;
    hardLinkedNote(temp, loaded);
    writeBytes(notes + L"b.txt", "van een ander\r\n");

    const std::string kept = store::WriteNoteFile(temp.notes(), "a", "mijn", loaded, "conflict");

    ASSERT_TRUE(kept.starts_with("a (conflict ")) << kept;
    EXPECT_EQ(readBytes(notes + widen(kept) + L".txt"), "van een ander\r\n");
    EXPECT_EQ(readBytes(notes + L"a.txt"), "mijn\r\n");
    EXPECT_EQ(readBytes(notes + L"b.txt"), "mijn\r\n");
    EXPECT_EQ(namesIn(notes).size(), 3u) << ::testing::PrintToString(namesIn(notes));
}

// While the note is written in place, other programs may read it but not
// write it, through any of its names; one that holds it open for writing
// already, however much it shares, finds the save refused as in use (5), and
// nothing changes.
TEST_F(Win32OtherNames, NoOtherProgramWritesAHardLinkedNoteWhileItIsWrittenInPlace)
{
    store::NoteStamp loaded;
    hardLinkedNote(temp, loaded);
    int checked = 0;
    store::onStep = [&](std::string_view step) {
        if (step != "copied")
            return;
        ++checked;
        for (const wchar_t *name : {L"a.txt", L"b.txt"}) {
            HANDLE reader = CreateFileW((notes + name).c_str(), GENERIC_READ, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_NE(reader, INVALID_HANDLE_VALUE) << GetLastError();
            CloseHandle(reader);
            HANDLE writer = CreateFileW((notes + name).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            if (writer != INVALID_HANDLE_VALUE)
                CloseHandle(writer);
        }
    };
    const int code =
        errorCodeOf([&] { store::WriteNoteFile(temp.notes(), "a", "nieuw", loaded, "conflict"); });
    store::onStep = nullptr;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(readBytes(notes + L"b.txt"), "nieuw\r\n");

    HANDLE writer = CreateFileW((notes + L"b.txt").c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(errorCodeOf([&] {
                  store::WriteNoteFile(temp.notes(), "a", "nog nieuwer", loaded, "conflict");
              }),
              5);
    CloseHandle(writer);
    EXPECT_EQ(readBytes(notes + L"a.txt"), "nieuw\r\n");
    EXPECT_EQ(namesIn(notes), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
}

// A save in place holds the note open for writing, shared for reading alone,
// from its first step to its last: that open is the lock between two saves
// of the note. A second save in place of it meanwhile (another run of the
// program, here the same one) is refused at its open as in use (5), leaves
// nothing behind, and the first save ends as if it had been alone.
TEST_F(Win32OtherNames, ASecondSaveInPlaceOfAHardLinkedNoteIsRefusedWhileTheFirstRuns)
{
    store::NoteStamp loaded;
    hardLinkedNote(temp, loaded);
    store::NoteStamp alsoLoaded = loaded;
    int second = -1;
    store::onStep = [&](std::string_view step) {
        if (step != "copied" || second != -1)
            return;
        second = 0;
        second = errorCodeOf(
            [&] { store::WriteNoteFile(temp.notes(), "a", "tweede", alsoLoaded, "conflict"); });
    };
    const int first =
        errorCodeOf([&] { store::WriteNoteFile(temp.notes(), "a", "eerste", loaded, "conflict"); });
    store::onStep = nullptr;

    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 5);
    EXPECT_EQ(readBytes(notes + L"a.txt"), "eerste\r\n");
    EXPECT_EQ(readBytes(notes + L"b.txt"), "eerste\r\n");
    EXPECT_EQ(namesIn(notes), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
}

// A user's own "~" notes beside a note are the user's, whatever they hold:
// neither the save in place (whose copy takes the next free "~" name) nor
// the replace (whose backup does) nor a later save removes them.
TEST_F(Win32OtherNames, AUsersTildeNotesSurviveEverySaveOfTheirNote)
{
    for (const bool hardLinked : {true, false}) {
        SCOPED_TRACE(hardLinked ? "in place" : "replace");
        FreshNotes fresh([](const std::wstring &) {});
        const std::wstring &folder = fresh.notes;
        writeBytes(folder + L"a.txt", "oud\r\n");
        if (hardLinked) {
            ASSERT_TRUE(
                CreateHardLinkW((folder + L"b.txt").c_str(), (folder + L"a.txt").c_str(), nullptr))
                << GetLastError();
        }
        writeBytes(folder + L"a~.txt", "oud\r\n");
        writeBytes(folder + L"a~2.txt", "eerder\r\n");
        store::NoteStamp loaded;
        std::string text;
        store::ReadNoteFile(fresh.temp.notes(), "a", text, loaded);

        for (const char *next : {"nieuw", "nog nieuwer"})
            EXPECT_EQ(store::WriteNoteFile(fresh.temp.notes(), "a", next, loaded, "conflict"), "");

        EXPECT_EQ(readBytes(folder + L"a.txt"), "nog nieuwer\r\n");
        EXPECT_EQ(readBytes(folder + L"a~.txt"), "oud\r\n");
        EXPECT_EQ(readBytes(folder + L"a~2.txt"), "eerder\r\n");
        std::vector<std::wstring> expected = {L"a.txt", L"a~.txt", L"a~2.txt"};
        if (hardLinked)
            expected.push_back(L"b.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(folder), expected);
    }
}

// The "~" copy of a save in place that a crash left beside a note of the
// longest path: its name is shortened to fit the bound on a note's path,
// and its mark is that of the shortened name, so the next save knows it as
// its own: gone where it holds the note's bytes, else listed without its
// mark; a user's "~" note of that name without the mark stays.
TEST_F(Win32OtherNames, ACopyLeftBesideANoteOfTheLongestPathIsKnownByItsMark)
{
    struct Case {
        const char *name;
        bool marked;
        const char *bytes;
        bool copyStays;
    };
    for (const Case &each : {Case{"our copy of the note's bytes", true, "oud\r\n", false},
                             Case{"our copy of other bytes", true, "eerder\r\n", true},
                             Case{"a user's note", false, "oud\r\n", true}}) {
        SCOPED_TRACE(each.name);
        FreshNotes fresh([](const std::wstring &) {});
        const std::wstring &folder = fresh.notes;
        const std::string title(255 - folder.size() - 4, 'n');
        const std::wstring note = folder + widen(title) + L".txt";
        // "nnn~.txt" is one unit longer than the note: one "n" less.
        const std::wstring copy = widen(title.substr(1)) + L"~.txt";
        const std::wstring mark = widen(store::copyMarkName(narrow(copy)));
        writeBytes(note, "oud\r\n");
        ASSERT_TRUE(CreateHardLinkW((folder + L"b.txt").c_str(), note.c_str(), nullptr))
            << GetLastError();
        writeBytes(folder + copy, each.bytes);
        if (each.marked) {
            ASSERT_TRUE(CreateHardLinkW((folder + mark).c_str(), (folder + copy).c_str(), nullptr))
                << GetLastError();
        }
        store::NoteStamp loaded;
        std::string text;
        store::ReadNoteFile(fresh.temp.notes(), title, text, loaded);

        EXPECT_EQ(store::WriteNoteFile(fresh.temp.notes(), title, "mijn", loaded, "conflict"), "");

        EXPECT_EQ(readBytes(note), "mijn\r\n");
        EXPECT_EQ(readBytes(folder + L"b.txt"), "mijn\r\n");
        EXPECT_EQ(exists(folder + copy), each.copyStays);
        if (each.copyStays) {
            EXPECT_EQ(readBytes(folder + copy), each.bytes);
        }
        EXPECT_FALSE(exists(folder + mark));
        EXPECT_EQ(namesIn(folder).size(), each.copyStays ? 3u : 2u)
            << ::testing::PrintToString(namesIn(folder));
    }
}

} // namespace
