#pragma once

// Which way a save of a note takes on POSIX systems, decided in one place from
// what the note is.
namespace store::os {

// What a note is, as far as the way of its save depends on it.
struct NoteFacts {
    bool exists = false;       // something stands at the note's name
    bool link = false;         // a symbolic link that is not followed there
    bool plainFile = true;     // a plain file, not a folder, device or pipe
    bool writeBit = true;      // it has a write bit (without one: read-only, for root too)
    bool otherNames = false;   // it has other names (hard links)
    bool accessCarried = true; // a new file can take its owner, group, mode and attributes
    bool readable = true;      // it may be read (a copy of its old bytes can be made)
};

enum class SaveWay {
    // A new file takes the note's name: there is none yet, or a link that
    // another program put there, which is kept as its version.
    NewFile,
    // A new file with the note's owner, group, mode and attributes replaces it.
    Replace,
    // The text is written into the note itself, its old bytes copied beside
    // it first: a new file could not keep its other names or its access.
    InPlace,
    // Refused (AccessDenied), the note untouched: not a plain file (rename
    // would put a file in the place of a folder or a device),
    RefuseNotAFile,
    // read-only (rename would replace it all the same where the folder may be
    // written),
    RefuseReadOnly,
    // or to be written in place but not readable: its old bytes cannot be kept.
    RefuseUnreadable,
};
inline constexpr int kSaveWays = 6;

SaveWay chooseSaveWay(const NoteFacts &note);

} // namespace store::os
