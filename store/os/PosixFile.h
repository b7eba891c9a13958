#pragma once

#include "store/os/Files.h"

#include <sys/stat.h>

#include <string>

// What the POSIX File calls (PosixFile.cpp) and the note folder's calls
// (PosixFiles.cpp) share. POSIX builds only.
namespace store::os {

inline int fdOf(File::Native native)
{
    return static_cast<int>(native);
}

// The status of an open file; throws.
struct stat statOf(int fd);

// What stands at `name` in the folder `dir`, a link not followed (Nothing
// where nothing does); throws for `errorPath` where it cannot be told.
Entry lookAt(int dir, const std::string &name, const std::string &errorPath);

} // namespace store::os
