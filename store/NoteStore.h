#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The notes on disk: one UTF-8 text file per note in the per-user notes folder.
// A note title is the file's path relative to that folder without ".txt", with
// a backslash between folder names on every platform. Nothing here keeps state.
namespace store {

// The notes folder, ending in a separator. It is not created here.
std::string GetNotesFolder();

// Titles of every note under `folder`, in list order. Never fails: a missing
// or unreadable folder gives an empty list.
std::vector<std::string> ListNoteTitles(const std::string &folder);

// folder + title + ".txt", for showing and remembering; it checks nothing.
std::string NoteFileName(const std::string &folder, const std::string &title);

// Reads the note `title`, handing every line (without its line end) to
// `onLine` as soon as it is read. Throws EInOutError.
using LineSink = std::function<void(std::string_view line)>;
void ReadNoteFile(const std::string &folder, const std::string &title, const LineSink &onLine);

// Stores `text` as the note `title`, creating `folder` (one level) if needed.
// The old file stays intact unless the new one is complete. Throws EInOutError.
void WriteNoteFile(const std::string &folder, const std::string &title, std::string_view text);

// Deletes the note `title`; any failure is ignored.
void DeleteNoteFile(const std::string &folder, const std::string &title);

} // namespace store
