#pragma once

#include "store/core/FolderEntries.h"
#include "store/core/NameRules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How note titles, file names and paths relate. A title uses the backslash
// between folder names on every platform; a forward slash counts as one.
namespace store::core {

inline constexpr std::string_view kNoteExtension = ".txt";

// What keeps a title from naming a note, if anything.
enum class TitleFault {
    None,
    // It could reach outside the notes folder, or names a file that the
    // listing would not show under this very title.
    Unlisted,
    // A name in it is one that the system reserves (NameRules::reservedNames).
    Reserved,
};

// Whether a title names a file inside the notes folder that the store may
// touch, and that the listing shows under this very title (a forward slash
// read as a backslash). Every name between separators is checked: refused are
// the empty title, a NUL byte, an empty name (a leading, trailing or doubled
// separator), "." and "..", a drive letter at the start, and a folder name
// the listing never enters or the system would change, as `rules` say (POSIX:
// a hidden folder, starting with a dot; Windows: ending in a dot or a blank),
// all of them Unlisted; then a name the system reserves (Windows: CON, NUL.txt,
// a colon, a question mark), Reserved. Which names the listing skips on
// Windows for their attributes, and short names, only the system can tell
// (os::isListedPath).
TitleFault titleFault(std::string_view title, const NameRules &rules);
inline bool isValidTitle(std::string_view title, const NameRules &rules)
{
    return titleFault(title, rules) == TitleFault::None;
}

// The same check for the many titles of one folder, `folders` + `name`, where
// `folders` is empty or folder names each followed by a backslash ("Werk\\"):
// isValidFolders(folders) is checked once for the folder, and
// isValidTitleIn(folders, name) then looks at `name` alone.
bool isValidFolders(std::string_view folders, const NameRules &rules);
bool isValidTitleIn(std::string_view folders, std::string_view name, const NameRules &rules);

// Whether the path `folder` + `title` + ".txt" fits the platform's bound
// (NameRules::maxPathUnits). Counted in UTF-16 units, as the system counts.
bool fitsPath(std::string_view folder, std::string_view title, const NameRules &rules);

// The length of UTF-8 text in UTF-16 units: a character beyond U+FFFF takes
// two. Text that is not UTF-8 counts as if it were.
std::size_t utf16Units(std::string_view utf8);

// Whether no name in the joined path `path`, after a drive or a "\\?\"
// prefix, is one that the system reserves (NameRules::reservedNames): checked
// for every path the store hands to the system, kept names and the notes
// folder's own included.
bool hasNoReservedName(std::string_view path, const NameRules &rules);

// folder + title + ".txt", with the title's separators turned into the
// platform's own. The folder ends in a separator already.
std::string notePath(const std::string &folder, std::string_view title, const NameRules &rules);

// Whether a file name ends in ".txt" in any letter case and has a stem.
bool hasNoteExtension(std::string_view name);

// The listing order of names within one folder, the same on every platform:
// byte by byte as unsigned numbers, with the ASCII letters a to z read as A to
// Z, and a name before any longer one that starts with it so read. For UTF-8
// names that is the order of their code points with a to z read as A to Z.
// NTFS enumerates a folder in this order for ASCII names only: it reads other
// letters in upper case too (it puts "éa" before "Éb"; here "Éb" comes
// first), and it compares UTF-16 units, in which a character beyond U+FFFF
// comes between U+D7FF and U+E000 (it puts U+1F600 "😀" before U+FF01 "！";
// here it comes after). Names equal but for the case of a to z fall back to
// their bytes (the first letter that differs decides, upper case first),
// which keeps the order the same on every run.
bool listsBefore(std::string_view a, std::string_view b);

// The plain rule of a folder's listing: `order`, indexes into `entries`, put
// in the order of their names by listsBefore. The listing itself sorts with
// FastListingSort (FastListing.h), which must give this very order.
void sortForListing(std::vector<std::uint32_t> &order, const FolderEntries &entries);

// Index just past the last separator of a joined path (0 when there is none).
std::size_t fileNameStart(std::string_view path, const NameRules &rules);

} // namespace store::core
