#pragma once

#include "store/NoteTitles.h"
#include "store/core/NoteCost.h"

#include <cstdint>
#include <functional>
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
// under that very title (core/NoteNames.h says which): so every note a save
// accepts is listed afterwards, and its listed title reads it back.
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
// unreadable folder gives an empty list.
NoteTitles ListNoteTitles(const std::string &folder);

// folder + title + ".txt", for showing and remembering; it checks nothing.
std::string NoteFileName(const std::string &folder, const std::string &title);

// What a read of a note found: which file, its size and times (nothing is
// read for them: they come with opening it), and a digest of every byte read.
// KeepOtherVersion compares it with the file as it stands before the note is
// written over or deleted. Only the store looks inside.
struct NoteStamp {
    bool fileKnown = false; // false: only the bytes are known (after a save)
    std::uint64_t volume = 0;
    std::uint64_t fileHigh = 0;
    std::uint64_t fileLow = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    std::uint64_t digest = 0;
};

// Reads the note `title`, handing every line (without its line end: CR LF, LF or
// CR) to `onLine` as soon as it is read; every other byte is text. A view passed
// to `onLine` is valid during that call only. Where the file system tells
// letter case apart, the title also opens its file with the extension in
// another case (Report.TXT). Only a plain file is read: a folder, a device or a
// pipe named like a note is refused with AccessDenied. Only a note that the
// note window can open in reasonable time and memory is read, one that weighs
// no more than core::kMaxNoteWeight in bytes, lines and its longest line
// (core/NoteCost.h): a heavier one is refused with NotEnoughMemory, a file of
// more than kMaxNoteWeight bytes before a line is handed over, any other
// before the first line that makes it too heavy. Throws EInOutError; lines
// already handed over stay. When `loaded` is given, a read that succeeds sets
// it to the stamp of what was read.
using LineSink = std::function<void(std::string_view line)>;
void ReadNoteFile(const std::string &folder, const std::string &title, const LineSink &onLine,
                  NoteStamp *loaded = nullptr);

// The loaded text of the note `title`, as the note window holds it: every line
// that ReadNoteFile hands over, followed by CR LF, into `text` (emptied first).
// Read as ReadNoteFile reads it, with its limits and errors; on a failure
// `text` holds the lines read before it. Room for the whole text is taken at
// once, from the size of the file that was opened.
void ReadNoteText(const std::string &folder, const std::string &title, std::string &text,
                  NoteStamp *loaded = nullptr);

// Stores `text` as the note `title`, creating `folder` (one level) if needed.
// When `folder` is the notes folder in the user's data folder (no "localappdata"
// set), that data folder is created first where it is missing, with its parents.
// The file holds the text followed by CR LF, unless the text ends in CR LF
// already. The new text goes to a temporary file that replaces the note only
// when complete: on any failure the old file stays exactly as it was, and a
// kill leaves no more than a hidden temporary file that the next run of the
// program removes at its first save into that folder. The note keeps its
// owner, group, who may read and write it, and its other names (hard links);
// where a new file cannot, the text is written into the note itself, its old
// bytes kept in a copy beside it until the new ones are on disk. A read-only
// note (without a write bit: for root too) or one in use by another program is
// refused with AccessDenied. Throws
// EInOutError. When `written` is given, a save that succeeds sets it to a stamp
// of the bytes written, for a holder that keeps the note after saving it (the
// file itself is then compared by its bytes).
void WriteNoteFile(const std::string &folder, const std::string &title, std::string_view text,
                   NoteStamp *written = nullptr);

// Before the note `title`, read as `loaded`, is written over or deleted: when
// another program has changed its file since (another file, size or time, and
// then other bytes), those bytes are kept as a note of their own beside it,
// "<title> (<label> YYYY-MM-DD HH.MM.SS)" in local time (" 2", " 3" ... after
// the time where that note exists already: nothing is ever written over),
// made as safely as a save makes a note and with the note's access. `loaded`
// then describes what is kept, so that a second call keeps it no second time.
// Returns the new note's title, or an empty string when there was nothing to
// keep: the same file, the same bytes, or no file any more. An unchanged file
// costs one look at the file (a single stat on POSIX) and nothing else.
// Throws EInOutError when the other bytes cannot be read or kept; the caller
// must then not write over or delete the note.
std::string KeepOtherVersion(const std::string &folder, const std::string &title, NoteStamp &loaded,
                             std::string_view label);

// Deletes the note `title`; a failure of the deletion itself is ignored, and a
// read-only note stays. Throws EInOutError (InvalidFilename) only for a
// refused title.
void DeleteNoteFile(const std::string &folder, const std::string &title);

} // namespace store
