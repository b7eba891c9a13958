#pragma once

#include "store/os/Os.h"
#include "store/os/PosixFolder.h"
#include "store/os/PosixTempFile.h"

#include <string>

// The new file put in the place of the note, by an exchange of the two names
// where the file system can, keeping another program's version it meets.
// POSIX builds only.
namespace store::os {

// Puts the complete temporary file in the place of the note `name` and keeps
// what it takes the place of where that is another program's version.
// Returns the try kept, 0 when nothing was.
int commitOver(TempFile &temp, const Folder &folder, const std::string &name, const Guard &guard,
               FileStamp *written, const std::string &errorPath);

} // namespace store::os
