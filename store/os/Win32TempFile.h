#pragma once

#include "store/os/Win32Handle.h"

#include <windows.h>

#include <string>

// The hidden files of ours beside a note on Windows: the new file of a save,
// the name a replaced or deleted note is moved aside to, and the removal of
// those that a killed save left behind. Windows builds only.
namespace store::os {

// A new temporary file in `folder`, opened for writing. Its name begins with a
// dot and has no ".txt", so the note listing never shows it, and is short, so
// that it fits wherever the note's own name fits. Unless committed, it is
// removed again when it goes out of scope, whatever went wrong.
class TempFile {
public:
    explicit TempFile(const std::wstring &folder);
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile();

    const std::wstring &path() const { return path_; }
    HANDLE handle() const { return handle_.get(); }
    // Closes the file once complete; false when closing failed.
    bool close() { return handle_.close(); }
    // The file has taken the note's place: nothing left to remove.
    void commit() { committed_ = true; }

private:
    std::wstring path_;
    Win32Handle handle_;
    bool committed_ = false;
};

// Removes our own temporary files from `folder` that no running save can own:
// old enough, and not open anywhere (a running save keeps its file open while
// writing it). A backup (".zXXXXX.old") may hold a note and is never touched.
// Looking through a folder of many notes costs more than a save: done once
// per folder in each run.
void removeStaleTempFiles(const std::wstring &folder) noexcept;

// A free hidden name of ours in `folder` for a note moved aside. It ends in
// ".old", which the removal of leftover temporary files never touches: should
// a power cut come between the move and the keeping of another program's
// version, that version stays, hidden but whole.
std::wstring asideName(const std::wstring &folder);

} // namespace store::os
