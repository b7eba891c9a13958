#pragma once

#include <cstddef>

// What the platform does with the names in a path, which the title rules
// follow. The backend chooses the set (os/Os.h: kNameRules); both are plain
// data, so the rules of either can be checked anywhere. These are the one
// statement of what a note's name may be: the listing, reading, saving and
// deleting all ask core/NoteNames.h, which reads them.
namespace store::core {

struct NameRules {
    // Between the names of a path.
    char separator;
    // A folder whose name starts with a dot is hidden: the listing never
    // enters it.
    bool dotFoldersHidden;
    // The system drops dots and blanks at the end of a folder's name, so that
    // such a name leads to another folder.
    bool trailingDotsDropped;
    // The system reads some names as something else than the file of that
    // name, and refuses some characters in any name (Windows: a device such as
    // CON or NUL.txt, a colon naming a stream of another file, < > " | ? * and
    // the control characters): no title may hold such a name, and the listing
    // shows no file that has one, which another system can make.
    bool reservedNames;
    // The longest path of a note, in UTF-16 units, that the store hands to the
    // system (0: no bound of the store's own). Windows stops at MAX_PATH (260
    // with the terminating NUL) for paths without the \\?\ prefix; the few
    // units left over are the room that a drive letter of a path from the root
    // may need.
    std::size_t maxPathUnits;
};

inline constexpr NameRules kPosixNames{'/', true, false, false, 0};
inline constexpr NameRules kWindowsNames{'\\', false, true, true, 255};

} // namespace store::core
