#pragma once

#include "store/os/Os.h"
#include "store/os/PosixFolder.h"

#include <sys/stat.h>

#include <string>

// The keeping of another program's version of a note: what a save or a delete
// would take away is judged against the version loaded, and kept under a name
// of its own where it is another. POSIX builds only.
namespace store::os {

// Where the file system has no RENAME_EXCHANGE or RENAME_NOREPLACE (FUSE and
// network file systems, older kernels), renameat2 says so with one of these.
bool cannotExchange(int error);

// Gives the file `from` in the folder the first free name that guard.keptName
// hands out: a second name (`move` false: the file stays at `from` too) or its
// only one. Never in the place of another file. Returns the try that was
// free; AccessDenied where none was.
int keepUnder(const Folder &folder, const std::string &from, const Guard &guard, bool move,
              const std::string &errorPath);

// What stands at the note's name before the new file takes its place: another
// program's version is kept at once, linked to a kept name and that name made
// durable, so that whatever the steps after it do, and whatever a power cut
// leaves of them, its bytes are listed. `linked` receives the file that was
// kept (its device and inode). Returns the try kept, 0 when nothing was.
int keepWhatStands(const Folder &folder, const std::string &name, const Guard &guard, int fileOnIt,
                   struct stat &linked, const std::string &errorPath);

// What the new file took the place of, now at the hidden name `aside`: gone
// where it is the loaded version or was kept before (`linked`), else kept
// under a name of its own. Returns the try kept, 0 when none was needed.
int settleAside(const Folder &folder, const std::string &aside, const Guard &guard,
                const struct stat *linked, const std::string &errorPath);

} // namespace store::os
