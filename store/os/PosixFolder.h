#pragma once

#include "store/os/PosixFileDescriptor.h"

#include <string>

// Where a save works: the folder of a note, opened once, and the note's name in
// it. POSIX builds only.
namespace store::os {

// The folder part of `path`, up to and with its last '/' (empty where it has
// none), and the name after it.
std::string folderOf(const std::string &path);
std::string nameOf(const std::string &path);

// A note file that is a symbolic link stays one: its final target is the file
// that gets replaced. A dangling link leads to the file it would create.
std::string finalTarget(const std::string &path);

// The folder of a note, opened once: every file of a save is named relative to
// it, so that a note whose path is as long as the system takes (and can be
// read) can be saved, although our own names beside it are longer.
class Folder {
public:
    Folder(const std::string &folder, const std::string &errorPath);

    int fd() const { return fd_.get(); }

    // Whether flush() can do without a file of the save: the folder could be
    // opened for reading.
    bool listable() const { return readable_; }

    // Names are only durable once the folder itself is flushed. A folder that
    // may be written but not listed is open with O_PATH, which fsync refuses;
    // the only call that reaches its names then is syncfs on another open
    // file of the same file system (`fileOnIt`, one of the save's): it writes
    // out the whole file system, the folder's names among it. Costly, but
    // only such folders pay it. A failure here is not a failed save: the
    // bytes are in place by then.
    void flush(int fileOnIt = -1) const;

private:
    FileDescriptor fd_;
    bool readable_ = false;
};

} // namespace store::os
