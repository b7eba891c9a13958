/*
 * Judges the file at a name through the guard and, where it is not the loaded version, gives it a
 * kept name. keepWhatStands does this while the file still has the note's name, settleAside once
 * it has been moved aside. The file status that the first fills in lets the second recognise a
 * file by device and inode.
 */
#include "store/os/PosixKeeping.h"

#include "store/EInOutError.h"
#include "store/os/PosixBytes.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixLeases.h"
#include "store/os/PosixStamp.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace store::os {

namespace {

// The file at `name` in the folder, judged by `guard`: true when it is the
// version the caller loaded. A link is never the loaded version here (one
// loaded through a link is replaced at its target), nor is anything but a
// plain file.
bool isLoadedVersion(const Folder &folder, const std::string &name, bool movedSince,
                     const Guard &guard, const std::string &errorPath)
{
    struct stat info {};
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throwForErrno(errno, errorPath);
    if (!S_ISREG(info.st_mode))
        return false;
    // The guard gets the stamp at once but the bytes through a callback, so the file is opened
    // only if the guard calls it.
    return guard.isLoaded(stampOf(info), movedSince, [&](const Guard::BlockSink &sink) {
        const FileDescriptor file =
            openNote(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW, errorPath);
        makeBlocking(file.get(), errorPath);
        readAll(file.get(), sink, errorPath);
    });
}

} // namespace

bool cannotExchange(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

int keepUnder(const Folder &folder, const std::string &from, const Guard &guard, bool move,
              const std::string &errorPath)
{
    const int dir = folder.fd();
    for (int attempt = 1; attempt <= guard.attempts; ++attempt) {
        const std::string name = guard.keptName(attempt);
        int result = move ? ::renameat2(dir, from.c_str(), dir, name.c_str(), RENAME_NOREPLACE)
                          : ::linkat(dir, from.c_str(), dir, name.c_str(), 0);
        // The link replaces both result and errno, so the checks below judge the last call made.
        // With the first two names taken, both tries end in EEXIST and the third returns 3.
        // Linking before unlinking means the file is never without a name.
        if (result != 0 && move && cannotExchange(errno)) {
            // No RENAME_NOREPLACE: a second name never takes another's place.
            result = ::linkat(dir, from.c_str(), dir, name.c_str(), 0);
            if (result == 0)
                ::unlinkat(dir, from.c_str(), 0);
        }
        if (result == 0)
            return attempt;
        if (errno != EEXIST)
            throwForErrno(errno, errorPath);
    }
    throw EInOutError(IoError::AccessDenied);
}

int keepWhatStands(const Folder &folder, const std::string &name, const Guard &guard, int fileOnIt,
                   struct stat &linked, const std::string &errorPath)
{
    // `linked` is filled in even for the loaded version; only a result above 0 says that a name
    // was kept.
    if (::fstatat(folder.fd(), name.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return 0;
        throwForErrno(errno, errorPath);
    }
    if (isLoadedVersion(folder, name, false, guard, errorPath))
        return 0;
    const int kept = keepUnder(folder, name, guard, false, errorPath);
    folder.flush(fileOnIt);
    return kept;
}

int settleAside(const Folder &folder, const std::string &aside, const Guard &guard,
                const struct stat *linked, const std::string &errorPath)
{
    struct stat info {};
    if (::fstatat(folder.fd(), aside.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throwForErrno(errno, errorPath);
    // An inode number is unique only within its file system, so the device must match too. A match
    // skips the guard, and the unlink then takes away just this name.
    const bool keptBefore =
        linked != nullptr && info.st_dev == linked->st_dev && info.st_ino == linked->st_ino;
    if (keptBefore || isLoadedVersion(folder, aside, true, guard, errorPath)) {
        ::unlinkat(folder.fd(), aside.c_str(), 0);
        return 0;
    }
    return keepUnder(folder, aside, guard, true, errorPath);
}

} // namespace store::os
