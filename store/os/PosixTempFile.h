#pragma once

#include "store/os/PosixFileDescriptor.h"
#include "store/os/PosixFolder.h"

#include <sys/types.h>

#include <string>

// The file a save writes its new content to before it takes the note's place.
// POSIX builds only.
namespace store::os {

// The new content on its way: a file beside the note, nameless where the
// system can make one, otherwise under a name the listing never shows. Unless
// committed it is gone again, whatever went wrong.
class TempFile {
public:
    // `readable`: the file is read back as well (the copy of a save in place).
    TempFile(const Folder &folder, const std::string &errorPath, mode_t mode,
             bool readable = false);
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile();

    int fd() const { return fd_.get(); }

    // Flushes the bytes, gives a nameless file a hidden name of ours and closes
    // it, keeping a second descriptor in `spare` (for the stamp of what was
    // written, and for syncfs where the folder cannot be flushed itself).
    // Returns the hidden name, which the file keeps until commit() says that
    // it has taken a note's place.
    const std::string &closeNamed(FileDescriptor &spare, const std::string &errorPath);

    void commit() { committed_ = true; }

    // Flushes the bytes and gives the file the name `name` in its folder unless
    // something has that name already (false). link() never replaces anything.
    // The file stays open; a temporary name of ours goes at once, made durable
    // with the new name by the next flush of the folder.
    bool link(const std::string &name, const std::string &errorPath);

private:
    void giveName(const std::string &errorPath);

    int dir_;
    std::string name_; // empty while the file has no name
    FileDescriptor fd_;
    bool committed_ = false;
};

} // namespace store::os
