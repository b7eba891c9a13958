#pragma once

#include "store/core/NameRules.h"

#include <cstdint>
#include <string>
#include <string_view>

// How note titles, file names and paths relate. A title uses the backslash
// between folder names on every platform; a forward slash counts as one.
namespace store::core {

inline constexpr std::string_view kNoteExtension = ".txt";

// Whether a title names a file inside the notes folder that the store may
// touch, and that the listing shows under this very title (a forward slash
// read as a backslash). Every name between separators is checked: refused are
// the empty title, a NUL byte, an empty name (a leading, trailing or doubled
// separator), "." and "..", a drive letter at the start, and a folder name
// the listing never enters or the system would change, as `rules` say (POSIX:
// a hidden folder, starting with a dot; Windows: ending in a dot or a blank).
bool isValidTitle(std::string_view title, const NameRules &rules);

// The same check for the many titles of one folder, `folders` + `name`, where
// `folders` is empty or folder names each followed by a backslash ("Werk\\"):
// isValidFolders(folders) is checked once for the folder, and
// isValidTitleIn(folders, name) then looks at `name` alone.
bool isValidFolders(std::string_view folders, const NameRules &rules);
bool isValidTitleIn(std::string_view folders, std::string_view name, const NameRules &rules);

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

// For sorting many names of one folder by listsBefore without comparing them
// byte by byte: names that all agree, a to z read as A to Z, in their first
// `from` bytes (foldedCommonLength) get as key their next eight bytes read so,
// so that a smaller key lists before; equal keys leave the decision to
// listsBefore. Names hold no NUL byte, so an end is below any byte.
std::size_t foldedCommonLength(std::string_view a, std::string_view b);
std::uint64_t listingKey(std::string_view name, std::size_t from);

// Index just past the last separator of a joined path (0 when there is none).
std::size_t fileNameStart(std::string_view path, const NameRules &rules);

} // namespace store::core
