#pragma once

#include <string>

// The names of the temporary files that a save makes beside a note, where the
// file system cannot make them nameless or while one gets its place, and the
// removal of those that a killed save or a power cut left behind.
namespace store::os {

// A new name for a temporary file of this process: ".zimrel-W-P-N.tmp", where W
// (16 hexadecimal digits) stands for this machine, this boot of it and this
// process's PID namespace, P is the process id in that namespace and N counts
// the names this process took. It begins with a dot and does not end in
// ".txt", so that the listing never shows it, and it is short (about 45
// bytes), so that it fits wherever a note fits.
std::string tempFileName();

// Removes the temporary files of ours in `folder` (ending in a separator, or
// empty for the current folder) that are certainly dead: made by this machine,
// boot and PID namespace by a process that is gone, or untouched for a day
// whoever made them. Another machine's or another namespace's save may be in
// progress on a shared folder, and its process cannot be asked. Only plain
// files under our names go; nothing else is touched. Reads the whole folder,
// so it does so once per folder in each process: later calls for the same
// folder do nothing. Never throws.
void removeLeftoverTempFiles(const std::string &folder) noexcept;

} // namespace store::os
