#pragma once

#include "store/os/Files.h"

// Which way a save of a note takes, decided in one place from what stands at
// the note's name and from what the file system can do (docs/saving.md).
namespace store {

// What stands at the note's name, as far as the way of its save depends on it.
struct WhatStands {
    bool exists = false;       // something stands at the note's name
    bool link = false;         // a link that is not followed there
    bool plainFile = true;     // a plain file, not a folder, device or pipe
    bool readOnly = false;     // read-only (POSIX: no write bit, for root too)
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
    // Refused (AccessDenied), the note untouched: not a plain file (a rename
    // would put a file in the place of a folder or a device),
    RefuseNotAFile,
    // read-only (a rename would replace it all the same where the folder may
    // be written),
    RefuseReadOnly,
    // or to be written in place but not readable: its old bytes cannot be kept.
    RefuseUnreadable,
};
inline constexpr int kSaveWays = int(SaveWay::RefuseUnreadable) + 1;

SaveWay chooseSaveWay(const WhatStands &note, const os::Capabilities &can);

} // namespace store
