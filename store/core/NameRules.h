#pragma once

// What the platform does with the names in a path, which the title rules
// follow. The backend chooses the set (os/Os.h: kNameRules); both are plain
// data, so the rules of either can be checked anywhere.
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
};

inline constexpr NameRules kPosixNames{'/', true, false};
inline constexpr NameRules kWindowsNames{'\\', false, true};

} // namespace store::core
