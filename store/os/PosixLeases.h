#pragma once

#include "store/os/PosixFileDescriptor.h"

#include <string>

// Opening a note that another program may hold a lease on. POSIX builds only.
namespace store::os {

// Opens the existing note `name` in `dir` (AT_FDCWD for a full path). The open
// does not block: a pipe may have taken the place of the plain file looked at
// before, and opening a pipe waits for its other end. A lease that another
// program holds (a file server that caches the note for its client) fails such
// an open with EWOULDBLOCK and asks that program to give the note up; one that
// does is waited for a moment, one that does not keeps the note in use by
// another process: AccessDenied, as a sharing violation is on Windows.
FileDescriptor openNote(int dir, const char *name, int flags, const std::string &errorPath);

// For a descriptor of openNote known to lead to a plain file: reads and writes
// of it wait as usual.
void makeBlocking(int fd, const std::string &errorPath);

} // namespace store::os
