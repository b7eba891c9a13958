#pragma once

#include <sys/stat.h>

// What belongs to a note rather than to its text: owner, group, mode and
// extended attributes. POSIX builds only.
namespace store::os {

// Gives the new file `to` what belongs to the note rather than to its text:
// owner and group, extended attributes (the access control list among them)
// and mode, all exactly as the old file `from` has them. False where any of it
// cannot be carried over: the new file must then not take the note's place.
bool copyAccess(int from, const struct stat &old, int to);

} // namespace store::os
