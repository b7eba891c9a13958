// Reading, replacing and deleting note files on POSIX systems: the entry
// points of os/Os.h, each a few steps that the files beside this one do.
#include "store/os/Os.h"

#include "store/EInOutError.h"
#include "store/os/PosixAccess.h"
#include "store/os/PosixBytes.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixFileDescriptor.h"
#include "store/os/PosixFolder.h"
#include "store/os/PosixInPlace.h"
#include "store/os/PosixKeeping.h"
#include "store/os/PosixLeases.h"
#include "store/os/PosixReplace.h"
#include "store/os/PosixSaveWay.h"
#include "store/os/PosixStamp.h"
#include "store/os/PosixTempFile.h"
#include "store/os/PosixTempNames.h"
#include "store/os/StepSeam.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace store::os {

void readFile(const std::string &path, std::uint64_t maxBytes,
              const std::function<void(std::string_view)> &onBlock, FileStamp *stamp)
{
    // Looked at before opening: opening a device can already do something.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throwForErrno(errno, path);
    if (!S_ISREG(info.st_mode))
        throw EInOutError(IoError::AccessDenied);
    FileDescriptor file = openNote(AT_FDCWD, path.c_str(), O_RDONLY, path);
    if (::fstat(file.get(), &info) != 0)
        throwForErrno(errno, path);
    if (!S_ISREG(info.st_mode))
        throw EInOutError(IoError::AccessDenied);
    makeBlocking(file.get(), path);
    const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    if (size > maxBytes)
        throw EInOutError(IoError::NotEnoughMemory);
    if (stamp != nullptr)
        *stamp = stampOf(info);

    std::vector<char> buffer(
        std::clamp<std::size_t>(static_cast<std::size_t>(size) + 1, 4096, kReadBlock));
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwForErrno(errno, path);
        if (got == 0)
            break;
        // A file that grows while it is read is held to the same bound.
        total += static_cast<std::uint64_t>(got);
        if (total > maxBytes)
            throw EInOutError(IoError::NotEnoughMemory);
        onBlock(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    if (file.close() != 0)
        throwForErrno(errno, path);
}

int replaceFile(const std::string &path, std::span<const std::string_view> parts,
                const Guard &guard, FileStamp *written)
{
    // Only a note loaded through a link (or written over whatever is there)
    // follows it: a link that another program put in the note's place is its
    // change, kept as it is, and its target is never written.
    const bool follow = guard.overAnything || guard.followLink;
    const std::string target = follow ? finalTarget(path) : path;
    const std::string name = nameOf(target);
    const Folder folder(folderOf(target), target);
    struct stat existing {};
    const bool exists = ::fstatat(folder.fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        throwForErrno(errno, target);
    NoteFacts facts;
    facts.exists = exists;
    facts.link = exists && S_ISLNK(existing.st_mode);
    facts.plainFile = S_ISREG(existing.st_mode);
    // A file without a write bit is read-only for root as well, whom the open
    // would let through: as a read-only file on Windows is.
    facts.writeBit = (existing.st_mode & 0222) != 0;
    SaveWay way = chooseSaveWay(facts);
    if (way == SaveWay::RefuseNotAFile || way == SaveWay::RefuseReadOnly)
        throw EInOutError(IoError::AccessDenied);
    FileDescriptor note;
    if (way != SaveWay::NewFile) {
        note = openNote(folder.fd(), name.c_str(), O_WRONLY | O_NOFOLLOW, target);
        // Another save may have renamed its file over the note since the look
        // above, leaving that file with no name at all: what counts is the
        // file opened, and one without other names has no links to keep.
        if (::fstat(note.get(), &existing) != 0)
            throwForErrno(errno, target);
        facts.otherNames = existing.st_nlink > 1;
        facts.readable = ::faccessat(folder.fd(), name.c_str(), R_OK, AT_EACCESS) == 0;
        way = chooseSaveWay(facts);
    }
    betweenSteps("looked");

    if (way != SaveWay::NewFile)
        removeLeftoverCopies(folder.fd(), name);
    removeLeftoverTempFiles(folderOf(target));
    if (way == SaveWay::NewFile || way == SaveWay::Replace) {
        TempFile temp(folder, target, way == SaveWay::NewFile ? 0666 : 0600);
        // Whether a new file can take the note's access shows only in trying.
        facts.accessCarried =
            way == SaveWay::NewFile || copyAccess(note.get(), existing, temp.fd());
        way = chooseSaveWay(facts);
        if (way == SaveWay::NewFile || way == SaveWay::Replace) {
            writeParts(temp.fd(), parts, target);
            note.close();
            return commitOver(temp, folder, name, guard, written, target);
        }
    }
    if (way != SaveWay::InPlace)
        throw EInOutError(IoError::AccessDenied);
    const int kept = writeInPlace(folder, name, note.get(), existing, parts, guard, target);
    struct stat info {};
    if (written != nullptr && ::fstat(note.get(), &info) == 0)
        *written = stampOf(info);
    return kept;
}

int deleteFile(const std::string &path, const Guard &guard) noexcept
{
    try {
        // unlink() asks only the folder; the note's own write permission
        // decides, as it does on Windows. A file without a write bit is
        // read-only for root as well, whom the access check lets through.
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return 0;
        const bool link = S_ISLNK(info.st_mode);
        if (!link
            && ((info.st_mode & 0222) == 0
                || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
            return 0;
        const std::string name = nameOf(path);
        const Folder folder(folderOf(path), path);
        const int dir = folder.fd();
        // Until the folder is flushed, a power cut can bring the note back. A
        // folder that may be written but not listed cannot be flushed itself:
        // there syncfs on the note, opened before it goes, writes out the
        // whole file system, the folder's names among it.
        const FileDescriptor held(
            folder.listable() || link
                ? -1
                : ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // A note loaded through its link is deleted as a link: its target
        // stays, and with it every byte anyone wrote.
        if (link && guard.followLink) {
            if (::unlinkat(dir, name.c_str(), 0) == 0)
                folder.flush(held.get());
            return 0;
        }
        struct stat linked {};
        int kept = keepWhatStands(folder, name, guard, held.get(), linked, path);
        betweenSteps("looked");
        const std::string aside = tempFileName();
        if (::renameat(dir, name.c_str(), dir, aside.c_str()) != 0) {
            // The note stays: the name kept for it is a second name of the
            // same file, of no use.
            if (kept != 0)
                ::unlinkat(dir, guard.keptName(kept).c_str(), 0);
            return 0;
        }
        // Out of every other program's way: what it holds now is what the
        // note held when it went.
        betweenSteps("moved aside");
        try {
            if (const int late =
                    settleAside(folder, aside, guard, kept != 0 ? &linked : nullptr, path))
                kept = late;
        } catch (...) {
            // Another program's version that cannot be kept: the note stays,
            // back at its name unless another file took it meanwhile.
            if (::renameat2(dir, aside.c_str(), dir, name.c_str(), RENAME_NOREPLACE) != 0
                && cannotExchange(errno))
                ::renameat(dir, aside.c_str(), dir, name.c_str());
        }
        folder.flush(held.get());
        return kept;
    } catch (...) {
        // Deleting a note reports nothing: the note stays.
        return 0;
    }
}

bool isLink(const std::string &path) noexcept
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace store::os
