#pragma once

// The case tables of the store tests, shared by the POSIX and the Windows runs.
#include <ostream>
#include <string>
#include <vector>

using namespace std::string_literals;

struct ReadCase {
    const char *name;
    std::string fileBytes;
    std::string loadedText; // every line followed by CR LF
};

inline void PrintTo(const ReadCase &tested, std::ostream *out)
{
    *out << tested.name;
}

// clang-format off
inline const std::vector<ReadCase> kReadCases = {
    {"CrLf", "a\r\nb\r\n", "a\r\nb\r\n"},
    {"LoneLf", "a\nb\n", "a\r\nb\r\n"},
    {"LoneCr", "a\rb\r", "a\r\nb\r\n"},
    {"MixedLineEnds", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
    {"LastLineWithoutBreak", "abc", "abc\r\n"},
    {"EmptyFile", "", ""},
    {"OnlyALineBreak", "\r\n", "\r\n"},
    {"EmptyLines", "\n\n\r\r\n", "\r\n\r\n\r\n\r\n"},
    {"CrBeforeCrLf", "a\r\r\nb", "a\r\n\r\nb\r\n"},
    {"ByteOrderMarkPassedOn", "\xEF\xBB\xBFtitel\r\n", "\xEF\xBB\xBFtitel\r\n"},
    {"CtrlZIsText", "a\x1A"s "b\r\nc", "a\x1A"s "b\r\nc\r\n"},
    {"CtrlZAtStart", "\x1A"s "abc", "\x1A"s "abc\r\n"},
    {"NulIsText", "a\0b"s, "a\0b\r\n"s},
    {"Utf8Text", "\xC3\xA9\xC3\xA9n\r\ntwee", "\xC3\xA9\xC3\xA9n\r\ntwee\r\n"},
};
// clang-format on

struct WriteCase {
    const char *name;
    std::string text;      // as the text area delivers it
    std::string fileBytes; // what the note file must hold
};

inline void PrintTo(const WriteCase &tested, std::ostream *out)
{
    *out << tested.name;
}

// clang-format off
inline const std::vector<WriteCase> kWriteCases = {
    {"OneLetter", "a", "a\r\n"},
    {"EmptyText", "", "\r\n"},
    {"EndsInCrLf", "ab\r\n", "ab\r\n"},
    {"TwoLines", "a\r\nb", "a\r\nb\r\n"},
    {"OnlyCrLf", "\r\n", "\r\n"},
    {"EmptyLastLine", "a\r\n\r\n", "a\r\n\r\n"},
    {"EndsInLoneLf", "a\n", "a\n\r\n"},
    {"EndsInLoneCr", "a\r", "a\r\r\n"},
    {"BytesUnchanged", "\xEF\xBB\xBF" "a\x1A" "b\0c"s, "\xEF\xBB\xBF" "a\x1A" "b\0c\r\n"s},
};
// clang-format on

struct ListCase {
    const char *name;
    std::vector<std::string> files;         // under the notes folder; "x/" is a folder
    std::vector<std::string> hiddenFolders; // folders among them to hide
    std::vector<std::string> titles;        // in list order
};

inline void PrintTo(const ListCase &tested, std::ostream *out)
{
    *out << tested.name;
}

// clang-format off
inline const std::vector<ListCase> kListCases = {
    {"OwnNotesThenSubfoldersReversed", {"a.txt", "b.txt", "s/c.txt"}, {}, {"s\\c", "b", "a"}},
    {"LetterCaseIgnoredInOrder", {"B.txt", "a.txt", "c.txt"}, {}, {"c", "B", "a"}},
    // Upper case, as the Windows file system orders: '_' comes after the letters.
    {"OrderedAsUpperCase", {"a_b.txt", "aab.txt"}, {}, {"a_b", "aab"}},
    // Names sharing a long start, differing within eight bytes after it or
    // only beyond that, or one a start of another.
    {"LongSharedStart",
     {"notitie 10.txt", "Notitie 9.txt", "notitie 1.txt", "NOTITIE 1_.txt", "notitie 1a.txt",
      "notitie 123456789b.txt", "notitie 123456789A.txt"},
     {},
     {"Notitie 9", "NOTITIE 1_", "notitie 1a", "notitie 123456789b", "notitie 123456789A",
      "notitie 10", "notitie 1"}},
    {"DepthFirst",
     {"x.txt", "d1/y.txt", "d1/e/z.txt", "d2/w.txt"},
     {},
     {"d2\\w", "d1\\e\\z", "d1\\y", "x"}},
    {"OnlyTxtFilesAreNotes",
     {"readme.md", "a.txt.bak", "a.t.txtxt", "x.txt.txt", "note.txt", "txt"},
     {},
     {"x.txt", "note"}},
    {"ExtensionInAnyCase", {"Report.TXT", "b.Txt"}, {}, {"Report", "b"}},
    {"NoTitleThatCannotBeOpened", {".txt", "...txt", "sub/.txt", "ok.txt"}, {}, {"ok"}},
    {"HiddenFoldersSkipped",
     {"a.txt", ".verborgen/b.txt", "zichtbaar/c.txt"},
     {".verborgen"},
     {"zichtbaar\\c", "a"}},
    {"DotFilesAreNotes", {".plan.txt"}, {}, {".plan"}},
    {"EmptyFoldersGiveNothing", {"leeg/", "a.txt"}, {}, {"a"}},
    {"FolderNamedLikeANote", {"map.txt/", "map.txt/in.txt"}, {}, {"map.txt\\in"}},
    {"NoNotes", {}, {}, {}},
};
// clang-format on

// Titles that would reach outside the notes folder or no file at all.
// clang-format off
inline const std::vector<std::string> kRefusedTitles = {
    "..",
    "../buiten",
    "..\\buiten",
    "a/../../buiten",
    "a\\..\\b",
    "\\buiten",
    "/buiten",
    "\\\\server\\share\\buiten",
    "C:buiten",
    "c:\\buiten",
    "",
    "a\0b"s,
    "Werk\\",
    "Werk/",
    // A drive letter after a name the system drops: saved as C:b.txt, the note
    // would be listed as C:b, which is refused (and names a stream on Windows).
    ".\\C:b",
    "./C:b",
    ".",
    ".\\a",
    "a/./b",
    "a\\\\b",
    "a//b",
};
// clang-format on

// Titles that a save accepts: each is listed afterwards as itself (a forward
// slash read as a backslash) and reads back the saved text.
// clang-format off
inline const std::vector<std::string> kAcceptedTitles = {
    "a",
    ".plan",
    "x.txt",
    "a b",
    "...a",
    "a..b",
    "Werk\\plan",
    "Werk/plan",
    "Werk\\.verborgen",
    "\xC3\xA9\xC3\xA9n",
};
// clang-format on
