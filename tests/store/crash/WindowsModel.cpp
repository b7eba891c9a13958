// The note folder of store/os/Files.h as Windows acts (WindowsModel.h), on
// POSIX calls: linked into a build of the store of its own in place of
// os/PosixFiles.cpp; its open files are the POSIX ones (a flush is
// FlushFileBuffers).
#include "WindowsModel.h"

#include "store/EInOutError.h"
#include "store/os/PosixErrors.h"
#include "store/os/PosixFile.h"
#include "store/os/PosixStamp.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace store::os {

namespace {

// O_NOFOLLOW makes a symbolic link at `name` an error instead of opening its target. Every failure
// is thrown, a missing name too, so the File handed back always has a descriptor.
File openAt(int dir, const std::string &name, int flags)
{
    const int fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throwForErrno(errno, name);
    return File(fd);
}

} // namespace

NoteFolder::NoteFolder(const std::string &folder, const std::string &notePath)
    : folder_(folder), notePath_(notePath)
{
    // An empty folder name means the current directory. If this open fails the constructor throws
    // and the destructor does not run, so no descriptor is left to close.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throwForErrno(errno, notePath);
    native_ = fd;
    listable_ = true;
    // A replace that keeps a backup and writing in place are the two ways switched on here;
    // nameFile and exchange throw AccessDenied.
    capabilities_.replaceKeepingBackup = true;
    capabilities_.inPlace = true;
}

NoteFolder::~NoteFolder()
{
    ::close(fdOf(native_));
}

bool NoteFolder::fits(std::size_t) const noexcept
{
    return true;
}

// Asked of the open descriptor, not of the path, so it stays the same folder even when its path is
// renamed meanwhile.
FileId NoteFolder::identity() const
{
    return stampOf(statOf(fdOf(native_))).id;
}

Entry NoteFolder::look(const std::string &name) const
{
    return lookAt(fdOf(native_), name, notePath_);
}

bool NoteFolder::mayRead(const std::string &) const noexcept
{
    return true;
}

bool NoteFolder::mayWrite(const std::string &) const noexcept
{
    return true;
}

File NoteFolder::openToRead(const std::string &name) const
{
    return openAt(fdOf(native_), name, O_RDONLY);
}

// Opened for writing although nothing is written: FlushFileBuffers needs a handle with write
// access.
File NoteFolder::openToFlush(const std::string &name) const
{
    return openAt(fdOf(native_), name, O_WRONLY);
}

File NoteFolder::openNote(const std::string &name) const
{
    // For its attributes, or, with other names, for writing in place.
    File note = openAt(fdOf(native_), name, O_RDONLY);
    // The first open serves to count the names. A note that is both a.txt and b.txt has two, so it
    // is opened again, by name, for reading and writing; with one name the read-only file is
    // enough.
    return note.names() > 1 ? openAt(fdOf(native_), name, O_RDWR) : std::move(note);
}

File NoteFolder::makeNamelessFile(bool, bool) const
{
    return File();
}

// O_EXCL makes the check and the creation one step. A name already taken gives an empty File, not
// an exception; any other failure throws.
File NoteFolder::makeFile(const std::string &name, bool readable, bool) const
{
    // CreateFileW(CREATE_NEW).
    const int fd = ::openat(fdOf(native_), name.c_str(),
                            (readable ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0)
        return File(fd);
    if (errno != EEXIST)
        throwForErrno(errno, notePath_);
    return File();
}

bool NoteFolder::nameFile(const File &, const std::string &) const
{
    throw EInOutError(IoError::AccessDenied);
}

bool NoteFolder::addName(const std::string &from, const std::string &to) const
{
    // CreateHardLinkW.
    if (::linkat(fdOf(native_), from.c_str(), fdOf(native_), to.c_str(), 0) == 0)
        return true;
    if (errno != EEXIST)
        throwForErrno(errno, notePath_);
    return false;
}

namespace {

// MOVEFILE_WRITE_THROUGH: the move is on the disk when the call returns,
// where the file system honours it.
void writeThrough(int dir)
{
    // Flushes the folder's names only: the moved file's bytes need a flush of their own. Without
    // write-through the rename stays pending until flushNames.
    if (crash::windowsModel().writeThrough)
        ::fsync(dir);
}

} // namespace

bool NoteFolder::renameNoReplace(const std::string &from, const std::string &to) const
{
    // MoveFileExW(MOVEFILE_WRITE_THROUGH).
    const int dir = fdOf(native_);
    // RENAME_NOREPLACE refuses a taken name within the rename itself, so no file made in between
    // can be overwritten.
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        throwForErrno(errno, notePath_);
    }
    writeThrough(dir);
    return true;
}

void NoteFolder::renameOver(const std::string &from, const std::string &to) const
{
    // MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
    const int dir = fdOf(native_);
    if (::renameat(dir, from.c_str(), dir, to.c_str()) != 0)
        throwForErrno(errno, notePath_);
    writeThrough(dir);
}

bool NoteFolder::exchange(const std::string &, const std::string &) const
{
    throw EInOutError(IoError::AccessDenied);
}

// With note a.txt and backup a~.txt, the first rename moves the old bytes to a~.txt, over any file
// there, and the second puts the replacement at a.txt. Between them a.txt is absent, a state a
// crash can leave. Neither rename is flushed here.
ReplaceOutcome NoteFolder::replaceKeepingBackup(const std::string &note,
                                                const std::string &replacement,
                                                const std::string &backup) const
{
    // ReplaceFileW, step by step as documented.
    using crash::ReplaceFailure;
    const ReplaceFailure failure = crash::windowsModel().replaceFailure;
    if (failure == ReplaceFailure::UnableToRemoveReplaced)
        return ReplaceOutcome::NotReplaced;
    const int dir = fdOf(native_);
    if (::renameat(dir, note.c_str(), dir, backup.c_str()) != 0) {
        if (errno == ENOENT)
            return ReplaceOutcome::NoteMissing;
        throwForErrno(errno, notePath_);
    }
    // Injected after the first rename, so the recorder sees the note go and come back, and the
    // states in between are explored too.
    if (failure == ReplaceFailure::UnableToMoveReplacement) {
        if (::renameat(dir, backup.c_str(), dir, note.c_str()) != 0)
            throwForErrno(errno, notePath_);
        return ReplaceOutcome::NotMoved;
    }
    // The note's name stays absent: its old bytes are at the backup name, the new ones still at
    // the replacement's.
    if (failure == ReplaceFailure::UnableToMoveReplacement2)
        return ReplaceOutcome::BackupOnly;
    if (::renameat(dir, replacement.c_str(), dir, note.c_str()) != 0)
        throwForErrno(errno, notePath_);
    return ReplaceOutcome::Replaced;
}

bool NoteFolder::removeName(const std::string &name) const noexcept
{
    // DeleteFileW.
    return ::unlinkat(fdOf(native_), name.c_str(), 0) == 0;
}

void NoteFolder::carryGroupAndMode(const File &, const File &) const noexcept {}

bool NoteFolder::carryAccess(const std::string &, const File &, const File &) const
{
    return true;
}

void NoteFolder::flushNames(const File *through) const
{
    // FlushFileBuffers(through): its bytes, and the journal with every name
    // change before it.
    if (through == nullptr)
        return;
    // Two flushes play the one Windows call, because in the persistence model an fsync of a file
    // does not cover its name. The file goes first; if that fails, the folder is not flushed.
    if (::fsync(fdOf(through->native())) != 0 || ::fsync(fdOf(native_)) != 0)
        throwForErrno(errno, notePath_);
}

// Without a file flushNames returns having flushed nothing, so a caller that needs durable names
// must pass one.
bool NoteFolder::needsAFileToFlushNames() const noexcept
{
    return true;
}

} // namespace store::os
