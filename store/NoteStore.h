#pragma once

#include "store/NoteTitles.h"
#include "store/core/NoteCost.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The notes on disk: one UTF-8 text file per note in the per-user notes folder.
// A note title is the file's path relative to that folder without ".txt", with
// a backslash between folder names on every platform (a forward slash counts as
// one). Nothing here keeps state.
//
// Read, write and delete refuse with EInOutError InvalidFilename a title that
// could reach outside the folder or a file that the listing would not show
// under that very title (core/NoteNames.h says which; on Windows also a short
// 8.3 name and a folder the listing skips, os::isListedPath), or whose path is
// longer than the platform takes; a title with a name the system reserves
// (Windows: CON, a colon, a question mark) with the system's code for an
// invalid name (123). So every note a save accepts is listed afterwards, its
// listed title reads it back, and no other title reaches it.
//
// Nothing but EInOutError leaves these operations (store/EInOutError.h gives
// the codes): memory running out is NotEnoughMemory too. The exceptions of a
// caller's own line sink pass through unchanged.
namespace store {

// The notes folder, ending in a separator: "Zimrel" in the folder named by the
// environment variable "localappdata" (name in any letter case). Without it, on
// POSIX, the user's data folder ($XDG_DATA_HOME, else ~/.local/share). It is not
// created here.
std::string GetNotesFolder();

// Titles of every note under `folder`, in list order: a folder's own notes and
// then its subfolders', hidden folders skipped, each in the order of their file
// names compared byte by byte with only the ASCII letters a to z read as A to Z
// (names equal so then by their bytes: core::listsBefore), the whole list
// reversed. Only files ending in ".txt" (any case) are notes, and every title
// listed opens the very file it was listed for. Never fails: a missing or
// unreadable folder gives an empty list. `room`, the titles of an earlier
// listing that are no longer needed, lends them its memory: a list of a big
// folder rebuilt so takes no fresh memory.
NoteTitles ListNoteTitles(const std::string &folder, NoteTitles room = {});

// folder + title + ".txt", for showing and remembering; it checks nothing.
std::string NoteFileName(const std::string &folder, const std::string &title);

// What a read of a note found, for the save or the delete that follows it to
// tell the loaded version from another program's: which file, its size and
// times, a digest of its bytes, and whether the note's name was a symbolic
// link. Only the store looks inside. A stamp of nothing loaded (as made) takes
// every file met at the note's name for another program's version (a new note
// saved under a taken title keeps the text it replaces so).
class NoteStamp {
public:
    NoteStamp() = default;

private:
    friend struct StampAccess;
    bool known_ = false; // a version was read or written
    bool link_ = false;  // the note's name was a symbolic link then
    std::uint64_t volume_ = 0;
    std::uint64_t fileHigh_ = 0;
    std::uint64_t fileLow_ = 0;
    std::uint64_t size_ = 0;
    std::int64_t modified_ = 0;
    std::int64_t changed_ = 0;
    std::uint64_t digest_ = 0;
    // The folder it lay in.
    std::uint64_t folderVolume_ = 0;
    std::uint64_t folderHigh_ = 0;
    std::uint64_t folderLow_ = 0;
};

// The loaded text of the note `title`, as the note window holds it: every line
// of the file (a line ends at CR LF, LF or CR; every other byte is text,
// unchanged) followed by CR LF, into `text` (emptied first), and the stamp of
// what was read into `loaded`. Where the file system tells letter case apart,
// the title also opens its file with the extension in another case
// (Report.TXT). Only a plain file is read: a folder, a device or a pipe named
// like a note is refused with AccessDenied. Only a note that the note window
// can open in reasonable time and memory is read, one that weighs no more
// than core::kMaxNoteWeight in bytes, lines and its longest line
// (core/NoteCost.h): a heavier one is refused with NotEnoughMemory, a file of
// more than kMaxNoteWeight bytes before a line is read, any other at the first
// line that makes it too heavy. Throws EInOutError; on a failure `text` holds
// the lines read before it and `loaded` is unchanged. Room for the whole text
// is taken at once, from the size of the file that was opened.
void ReadNoteFile(const std::string &folder, const std::string &title, std::string &text,
                  NoteStamp &loaded);

// Where a caller writes a note over whatever file has its title (a new note
// that takes an existing note's title): nothing there is kept.
struct KeepingNothing {
    explicit KeepingNothing() = default;
};
inline constexpr KeepingNothing keepingNothing{};

// Stores `text` as the note `title`, creating `folder` (one level) if needed.
// When `folder` is the notes folder in the user's data folder (no "localappdata"
// set), that data folder is created first where it is missing, with its parents.
// The file holds the text followed by CR LF, unless the text ends in CR LF
// already. The new text goes to a temporary file that replaces the note only
// when complete: on a failure the old file stays as it was or, where the
// note was already replaced, holds the new text (docs/saving.md). A kill
// leaves a hidden file that the next run of the program judges at its first
// save into that folder: removed where it holds what the store wrote or what
// the note holds, else kept as a version of the note; a kill during a save
// in place leaves the listed "~" copy of the old text as well, which the
// next save removes where it holds what the note holds. The note keeps its owner, group, who may
// read and write it, and its other names (hard links); where a new file cannot, the text is written
// into the note itself, its old bytes kept in a copy beside it until the new ones are on disk. A
// read-only note (without a write bit: for root too) or one in use by another program is refused
// with AccessDenied; so is a note another run of the program is saving in place for more than a
// few seconds (on Windows, where that run holds it open for writing, at once). A note that was a
// symbolic link when loaded stays one, and its final target gets the text while that target is the
// very file that was loaded; a link met where none was loaded, or one that leads elsewhere since,
// is never followed: it is kept as another version (the link itself) and a plain file takes the
// note's name. A folder of the title that is a link leads the save only to the folder the note
// was loaded from: one swapped in or re-pointed since is refused with AccessDenied, nothing written
// through it. A user's note named like the copy of a save in place ("<title>~") is never taken for
// one.
//
// Whatever file the text takes the place of is compared with `loaded`: when
// another program wrote it since (other bytes, or a link where none was), it
// is kept as a note of its own beside the note (in the notes folder, also
// for a note whose link leads elsewhere), "<title> (<label>
// YYYY-MM-DD HH.MM.SS)" in local time (" 2", " 3" ... after the time where that
// note exists already: nothing is ever written over; the title's last name is
// shortened where the whole would not fit in a file name, or its path not in
// the platform's bound on a note's path, so that it is listed), and its title is
// returned; an empty string when nothing was kept. A file that holds nothing
// the save would lose, no bytes or the very bytes it writes, is never kept,
// whatever `loaded` says. The file is compared as it is taken away from the
// note's name, in the same step where the system can (docs/saving.md), so
// that no write of another program in between is lost.
// A save that succeeds sets `loaded` to what it wrote: the window that goes on
// holding the note meets its own save as no change. Throws EInOutError.
std::string WriteNoteFile(const std::string &folder, const std::string &title,
                          std::string_view text, NoteStamp &loaded, std::string_view label);
void WriteNoteFile(const std::string &folder, const std::string &title, std::string_view text,
                   KeepingNothing);

// Deletes the note `title`, read as `loaded`: a file that another program
// wrote since is kept as WriteNoteFile keeps it, and its title returned (empty
// when nothing was kept; an empty file is never kept). A failure of the
// deletion itself is ignored, and a read-only note stays; where another
// program's version cannot be kept, the note stays too. Throws EInOutError
// only for a refused title, as a read of it would.
std::string DeleteNoteFile(const std::string &folder, const std::string &title,
                           const NoteStamp &loaded, std::string_view label);

} // namespace store
