#pragma once

#include "store/os/Os.h"
#include "store/os/PosixFolder.h"

#include <sys/stat.h>

#include <span>
#include <string>
#include <string_view>

// The save in place: the new text written over the note's own bytes, with a
// "~" copy of the old ones beside it until the new are on disk. POSIX builds
// only.
namespace store::os {

// The "~" copies of the note that a crash or power cut left beside it (a save
// in place that did not get to remove its copy): one that holds what the note
// holds is of no use and goes, one with other bytes (the old text of a note
// that was cut) stays, listed, for the user. The save's next flush of the
// folder makes the removal durable.
void removeLeftoverCopies(int dir, const std::string &noteName);

// Writes the new text over the note's own bytes: for a note that no new file
// can stand in for (another's note shared through its group, another name of
// it by a hard link, an access control list or attribute we may not set), as
// careful editors do. Before the first byte changes, the old bytes are copied
// beside the note and flushed to disk: a crash or a power cut part-way leaves
// the old text whole in that copy, or the new text whole in the note. Right
// before the first byte is written, the copy is compared with the loaded
// version: another program's version gets a kept name of its own as well
// (the copy is its bytes, whole and on disk). Between that look and the write
// another program's write can still be lost: the way of a note that cannot be
// replaced has no step that takes the note away from its name. A failure
// part-way puts the old bytes back. The copy goes once the new text is on disk.
int writeInPlace(const Folder &folder, const std::string &name, int note, const struct stat &old,
                 std::span<const std::string_view> parts, const Guard &guard,
                 const std::string &errorPath);

} // namespace store::os
