#pragma once

#include "store/os/Os.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// The calls a save and a delete of a note are made of (store/NoteSaving.cpp),
// each with one job, on the folder of the note opened once. One backend
// implements them (os/PosixFiles.cpp, os/Win32Files.cpp); which of them a save
// uses, in what order, and what it makes of what they find is decided above
// them, the same on every platform, as docs/saving.md gives it step by step.
//
// Durability is stated at each call: "durable" means that a power cut after
// the call returns leaves its effect on the disk. A call that says nothing of
// durability makes nothing durable: a name made, renamed or removed waits for
// flushNames, bytes and size for File::flush. Names are plain names within
// the folder, never paths. Failures leave as EInOutError (store/EInOutError.h)
// unless a call says otherwise; the note's path names them.
namespace store::os {

// What a backend's file system can do, as far as the way of a save depends on it.
struct Capabilities {
    // A file can be made without a name and named once complete (Linux
    // O_TMPFILE): a killed save leaves nothing.
    bool namelessFiles = false;
    // Two names can swap their files in one step, and a name can be given
    // without ever taking another file's place (Linux renameat2).
    bool exchange = false;
    // A file can take the note's place in one call that leaves the replaced
    // file at a backup name and carries the note's attributes and security
    // over (Windows ReplaceFileW).
    bool replaceKeepingBackup = false;
    // A file that another program may hold open can get a second name and
    // lose it again (POSIX link and unlink): another program's version is
    // kept before the note leaves its name.
    bool secondNames = false;
    // A note that a new file cannot stand in for (other names, an owner or
    // attributes that cannot be carried over) can be written in place.
    bool inPlace = false;
};

// What stands at a name, links not followed.
enum class EntryKind {
    Nothing,
    PlainFile,
    Link, // a symbolic link (POSIX) or another reparse point (Windows)
    Folder,
    Other, // a device, a pipe, a socket
};

struct Entry {
    EntryKind kind = EntryKind::Nothing;
    FileStamp stamp;
    bool readOnly = false;   // no write bit (POSIX, for root too) or FILE_ATTRIBUTE_READONLY
    std::uint64_t names = 1; // how many names the file has (hard links)
};

// A file of the folder, open; closed when it goes.
class File {
public:
    File() = default;
    File(File &&other) noexcept;
    File &operator=(File &&other) noexcept;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    ~File();

    explicit operator bool() const noexcept { return native_ != kNone; }

    // The stamp of the file as it stands now. Throws.
    FileStamp stamp() const;
    // How many names the file has (hard links). Throws.
    std::uint64_t names() const;
    // A second handle of the same open file, which stays open when this one
    // is closed. Throws.
    File duplicate() const;
    // Writes `parts` one after the other from the file's start; returns their
    // size. A disk that stores fewer bytes than asked is DiskFull.
    std::uint64_t write(std::span<const std::string_view> parts);
    // Writes all the bytes of `from` from the file's start; returns their count.
    std::uint64_t copyFrom(const File &from);
    // Cuts the file (or fills it with zeros) to `size` bytes.
    void truncate(std::uint64_t size);
    // Sets room aside for `size` bytes where the file system can, so that a
    // full disk shows here, before a byte of the file changes; the file's
    // size stays. Nothing where it cannot.
    void reserve(std::uint64_t size);
    // Hands all the file's bytes, from its start, to `sink` in large blocks.
    void read(const std::function<void(std::string_view)> &sink) const;
    // Durable: the file's bytes and size (POSIX fsync; Windows
    // FlushFileBuffers, which on NTFS also forces the metadata journal).
    void flush();
    // Takes a lock that this open file alone holds, until it is closed or
    // its process ends (a kill included): false where another open file
    // holds one, in this process or another. A lock of the store's own files
    // among themselves: nothing another program does is hindered. POSIX
    // F_OFD_SETLK on the whole file (for writing where it is open for
    // writing, else for reading: two readers share it); Windows LockFileEx
    // on one byte far past any text, exclusive (a reader's try holds it off
    // too while it tries).
    // Throws where the system cannot lock at all.
    bool lock();
    // Closes it now; an error that only the close reports (a network file
    // system's deferred write) throws.
    void close();

    using Native = std::intptr_t;
    static constexpr Native kNone = -1;
    explicit File(Native native) noexcept : native_(native) {}
    Native native() const noexcept { return native_; }

private:
    Native native_ = kNone;
};

// How replaceKeepingBackup ended: each as the system documents it.
enum class ReplaceOutcome {
    Replaced,    // the note is the replacement; the replaced file is at the backup name
    NoteMissing, // nothing stands at the note's name: nothing changed
    NotReplaced, // the note could not be taken away (in use, refused): nothing changed
    NotMoved,    // the replacement could not be moved: nothing changed (1176)
    BackupOnly,  // the replaced file is at the backup name, the replacement at its own,
                 // and the note's name is free or another file's (1177)
};

// The folder of a note, opened once: every name of a save is relative to it,
// so that a note whose path is as long as the system takes can be saved,
// although the hidden names beside it are longer.
class NoteFolder {
public:
    // `folder` is the path up to and with its last separator (empty for the
    // current folder); `notePath` names the failures. A folder that may be
    // written but not listed is opened all the same (POSIX O_PATH).
    NoteFolder(const std::string &folder, const std::string &notePath);
    NoteFolder(const NoteFolder &) = delete;
    NoteFolder &operator=(const NoteFolder &) = delete;
    ~NoteFolder();

    const Capabilities &capabilities() const noexcept { return capabilities_; }
    // The folder's own identity: which folder the path led to when it was
    // opened (a link on the way followed). Throws.
    FileId identity() const;
    const std::string &notePath() const noexcept { return notePath_; }
    // Whether a file of the name `name` can be made in the folder: its path
    // is within what the system takes (Windows: MAX_PATH).
    bool fits(std::size_t nameBytes) const noexcept;

    // What stands at `name`: Nothing where nothing does. Throws only where it
    // cannot be told (no access to the folder).
    Entry look(const std::string &name) const;
    // Whether the caller may read, or write, the file at `name` (its
    // effective ids, as the system checks them). Never throw.
    bool mayRead(const std::string &name) const noexcept;
    bool mayWrite(const std::string &name) const noexcept;

    // Opens the plain file at `name` for reading, a link not followed, with
    // every sharing another program needs to go on writing, renaming or
    // deleting it meanwhile (its bytes are compared, not held). A lease that
    // another program does not give up within a second is AccessDenied.
    File openToRead(const std::string &name) const;
    // Opens the plain file at `name` so that flushNames can go through it:
    // for writing where the backend flushes names through a file (Windows),
    // with every sharing another program needs.
    File openToFlush(const std::string &name) const;
    // Opens the existing plain file at `name` that a save replaces or writes
    // in place: for writing where the backend writes in place
    // (capabilities().inPlace), else for its attributes alone. Windows opens
    // for writing only a file with other names, the one note it writes in
    // place, and shares it for reading alone while it is open: another
    // program that holds it open for writing makes it AccessDenied. A lease
    // that another program does not give up within a second is AccessDenied,
    // and so is anything but a plain file.
    File openNote(const std::string &name) const;

    // A new empty file without a name; an unopened File where the file system
    // has none (capabilities().namelessFiles says whether it can have them at
    // all). `readable`: it is read back as well. `forEveryone`: it gets the
    // mode a new note gets (0666 less the umask), else the user's alone
    // until carryAccess.
    File makeNamelessFile(bool readable, bool forEveryone) const;
    // A new empty file under `name`, which nothing had; an unopened File
    // where something has it.
    File makeFile(const std::string &name, bool readable, bool forEveryone) const;
    // Gives the nameless file `file` the name `name`; false where it is taken.
    bool nameFile(const File &file, const std::string &name) const;

    // Gives the file at `from` the second name `to` as well; false where `to`
    // is taken. Only where capabilities().secondNames.
    bool addName(const std::string &from, const std::string &to) const;
    // Moves the file at `from` to `to`, never in another file's place; false
    // where `to` is taken. On Windows durable (MOVEFILE_WRITE_THROUGH). These
    // two refuse (AccessDenied), and removeName leaves, a link that the system
    // would not move or remove as it is but take its target instead (Windows:
    // one with no reparse point, as Wine shows the host's).
    bool renameNoReplace(const std::string &from, const std::string &to) const;
    // Moves the file at `from` to `to`, in the place of whatever stands there.
    // On Windows durable (MOVEFILE_WRITE_THROUGH).
    void renameOver(const std::string &from, const std::string &to) const;
    // Swaps the files at `a` and `b` in one step; false where nothing stands
    // at `b`, or where the file system turns out to have no exchange (some
    // FUSE and network file systems, older kernels), which then clears
    // capabilities().exchange. Only where capabilities().exchange.
    bool exchange(const std::string &a, const std::string &b) const;
    // Puts the closed file at `replacement` in the place of the file at
    // `note`, leaving that one at `backup` (a free name), its attributes and
    // security carried over. Only where capabilities().replaceKeepingBackup.
    // Not durable: flushNames through the replacement makes it so.
    ReplaceOutcome replaceKeepingBackup(const std::string &note, const std::string &replacement,
                                        const std::string &backup) const;
    // Removes the name `name` (the file goes with its last name); false where
    // that failed. Never throws.
    bool removeName(const std::string &name) const noexcept;

    // Gives the new file `to` what belongs to the note `from` (its file
    // `fromFile`) rather than to its text: owner, group, mode, extended
    // attributes, Windows' attributes. False where any of it cannot be
    // carried over: the new file must then not take the note's place.
    bool carryAccess(const std::string &from, const File &fromFile, const File &to) const;

    // Gives the copy `to` of the note's old bytes who may read it as the note
    // `fromFile` has it: its group and mode (without set-id bits), as far as
    // the system lets the caller. Nothing on Windows, where the copy has the
    // folder's security. Never throws.
    void carryGroupAndMode(const File &fromFile, const File &to) const noexcept;

    // Durable: every name made, renamed or removed in the folder so far
    // (POSIX: fsync of the folder, or syncfs through `through` where the
    // folder could not be opened for reading; Windows: FlushFileBuffers of
    // `through`, a file of the folder open for writing, which forces the
    // volume's metadata journal; without `through` nothing, the backend's
    // moves being durable by themselves). A refused flush throws: the names
    // are then not known to be durable.
    void flushNames(const File *through) const;
    // Whether flushNames needs a file of the folder (`through`) to make
    // names durable at all.
    bool needsAFileToFlushNames() const noexcept;

private:
    std::string folder_;
    std::string notePath_;
    mutable Capabilities capabilities_;
    File::Native native_ = File::kNone;
    bool listable_ = false;
};

// The file that the link `path` finally leads to (the path itself where it
// is none); a dangling link leads to the file it would create. Throws.
std::string finalTarget(const std::string &path);

// The folder part of `path`, up to and with its last separator (empty where
// it has none), and the name after it.
std::string folderOf(const std::string &path);
std::string nameOf(const std::string &path);

// The process that makes the store's hidden names: this machine, this boot
// of it and this process's namespace of process ids, as 16 hexadecimal
// digits ("0000000000000000" where that cannot be told: never counted as
// this process's own), and its id in that namespace.
std::string writerOfThisProcess();
std::uint64_t idOfThisProcess() noexcept;
// Whether the process `id` of this writer is gone. Never throws.
bool processGone(std::uint64_t id) noexcept;
// How many seconds ago the system last changed the file of `stamp` (its
// bytes, a name, its attributes: the change time, which no program sets), by
// this machine's clock. Never throws.
std::int64_t secondsSinceChanged(const FileStamp &stamp) noexcept;

} // namespace store::os
