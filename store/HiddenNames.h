#pragma once

#include "store/os/Files.h"

#include <string>
#include <string_view>
#include <vector>

// The hidden names of the store's own files beside a note: a save's new file
// until it takes the note's place, and the name a replaced or deleted note is
// moved aside to until it is judged (docs/saving.md). One naming and one rule
// for their leftovers on every platform.
namespace store {

// A new name of this process: ".zimrel-W-P-N.tmp", where W (16 hexadecimal
// digits) stands for this machine, this boot of it and this process's PID
// namespace (os::writerOfThisProcess), P is the process id in that namespace
// and N counts the names this process took. It begins with a dot and does
// not end in ".txt", so that the listing never shows it, and it is short
// (about 45 bytes, 50 at the most: P and N are 32-bit numbers).
std::string hiddenName();

// The longest name hiddenName gives: every save checks that it fits beside
// the note before its first step.
inline constexpr std::size_t kLongestHiddenName = 8 + 16 + 1 + 10 + 1 + 10 + 4;

// Removes the hidden files of ours in `folder` (its path in `folderPath`)
// that are certainly dead: made by this machine, boot and PID namespace by a
// process that is gone, or untouched for a day whoever made them (another
// machine's or another namespace's save may be in progress on a shared
// folder, and its process cannot be asked). Only plain files under our names
// go. Reads the whole folder, so it does so once per folder in each process;
// the names of older versions' backups met on the way
// (isOlderVersionBackup) go to `olderBackups`, untouched. Never throws.
void removeLeftoverHiddenFiles(const os::NoteFolder &folder, const std::string &folderPath,
                               std::vector<std::string> &olderBackups) noexcept;

// Whether `name` is one that earlier Windows versions of the program moved a
// replaced or deleted note to (".z", five hexadecimal digits, ".old"). It
// tells neither the note it came from nor the process that made it, so it is
// never taken for ours and never removed for its name alone: the save that
// meets it compares it with its note (docs/saving.md, save 3).
bool isOlderVersionBackup(std::string_view name);

} // namespace store
