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
// (about 45 bytes, 50 at the most: P and N are 32-bit numbers). Where the
// file may come to hold a version of the note `noteName` (a note's file
// swapped or moved to it), the name says which: ".zimrel-W-P-N-plan.txt.tmp",
// or where that would not fit in `folder`, ".zimrel-W-P-N-#H.tmp" with H (16
// hexadecimal digits) drawn from the note's name.
std::string hiddenName(const os::NoteFolder &folder, const std::string &noteName = {});

// The longest name hiddenName gives (the drawn one, with P and N of ten
// digits each; the copy mark below is shorter): every save checks that it
// fits beside the note before its first step.
inline constexpr std::size_t kLongestHiddenName = 8 + 16 + 1 + 10 + 1 + 10 + 2 + 16 + 4;

// The hidden second name that marks the "~" copy `copyName` of a save in
// place as the store's own: ".zimrel-copy-H.tmp", where H (16 hexadecimal
// digits) is drawn from the copy's name. A "~" note is the store's copy only
// where this name beside it names the very same file: a user's "plan~" is
// never taken for one, and a crash leaves both names (the mark is durable
// before the "~" name is given), so the next save still knows its own. The
// tidying of leftovers below removes a mark only where its "~" name is gone
// and no save holds its lock.
std::string copyMarkName(const std::string &copyName);

// A hidden file that is certainly dead and may hold a version of the note
// `note` (a name in the same folder), or of a note its name does not tell
// (`note` empty): it is compared with a note, never removed unseen.
struct Leftover {
    std::string name;
    std::string note;
};

// Tidies the hidden files of ours in `folder` (its path in `folderPath`)
// that are certainly dead: made by this machine, boot and PID namespace by a
// process that is gone, or, whoever made them, given their name more than a
// day ago by the change time that the system sets (another machine's or
// another namespace's save may be in progress on a shared folder, and its
// process cannot be asked); never by the modification time, which a note
// moved aside carries over. One that only ever held the store's own bytes
// (a new file of this version never swapped, a lone copy mark whose lock no
// save holds) goes; every other is returned, to be judged: against the note
// its name tells, or, where it tells none (an earlier version's name, a
// drawn one that no name of the folder draws any more, an older version's
// backup), against the note being saved. Only plain files under our names
// are touched. Reads the whole folder, so it does so once per folder in
// each process. Never throws.
std::vector<Leftover> tidyLeftoverHiddenFiles(const os::NoteFolder &folder,
                                              const std::string &folderPath) noexcept;

// Whether `name` is one that earlier Windows versions of the program moved a
// replaced or deleted note to (".z", five hexadecimal digits, ".old"). It
// tells neither the note it came from nor the process that made it, so it is
// never taken for ours and never removed for its name alone: the save that
// meets it compares it with its note (docs/saving.md, save 3).
bool isOlderVersionBackup(std::string_view name);

} // namespace store
