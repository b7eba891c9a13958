#pragma once

#include "store/core/FolderEntries.h"
#include "store/core/NameRules.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The operating-system calls the note store stands on. One backend implements them
// (os/PosixOs.cpp and os/PosixFiles.cpp, os/Win32Os.cpp); everything above them is
// the same on every platform. Paths are UTF-8 and already joined with kSeparator by
// the caller; a backend converts them to what the system wants (UTF-16 on Windows)
// and adds nothing: Windows gets no long-path prefix, so a longer path is refused
// with InvalidFilename before it reaches the system. Errors that the operations report
// leave as store::EInOutError with the codes that store/EInOutError.h describes.
namespace store::os {

#ifdef _WIN32
inline constexpr const core::NameRules &kNameRules = core::kWindowsNames;
#else
inline constexpr const core::NameRules &kNameRules = core::kPosixNames;
#endif
inline constexpr char kSeparator = kNameRules.separator;

// The process environment as "name=value" entries in UTF-8, in the order the
// system keeps them. Never throws (except std::bad_alloc).
std::vector<std::string> environmentEntries();

// The per-user data folder to use when the variable "localappdata" is unset or
// empty, without a trailing separator: on POSIX $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share. Empty where the platform has no such
// fallback (Windows: the notes folder then sits at the root of the current drive).
std::string fallbackDataFolder();

// Creates the data folder that fallbackDataFolder named, with every missing
// folder on its way, each of them for the user only (mode 0700, as the XDG base
// directory rules ask). A new account need not have it yet. The outcome is
// ignored, as for createFolder. Windows has no such folder.
#ifdef _WIN32
inline void createDataFolder(const std::string &) noexcept {}
#else
void createDataFolder(const std::string &path) noexcept;
#endif

// Asks the system to back the memory from `data` on with large pages, before
// any of it is first written. Fresh memory is otherwise handed out one small
// page at a time, each with a fault, and in a virtual machine a fault can
// cost as much as reading a hundred folder entries: the buffers of a folder of
// 200,000 notes took longer to fault in than the folder took to read. A hint
// only: nothing changes where the system has no such pages. Never throws.
#ifdef _WIN32
inline void preferLargePages(void *, std::size_t) noexcept {}
#else
void preferLargePages(void *data, std::size_t bytes) noexcept;
#endif

// Identity of a folder on its volume: device and inode on POSIX, volume serial
// number and file id on Windows (for a folder FILE_ID_INFO's 128 bits, which
// unlike the 64-bit index are unique on ReFS too). Two paths that reach the
// same folder through links give equal ids; the listing uses this to walk
// each folder once.
struct FolderId {
    std::uint64_t volume = 0;
    std::uint64_t fileHigh = 0;
    std::uint64_t fileLow = 0;
    friend auto operator<=>(const FolderId &, const FolderId &) = default;
};

using core::FolderEntries;

// Enumerates the folder `path` (which ends in kSeparator) into `entries`, in no
// particular order and without "." and "..". Links are followed for isFolder
// (a dangling link is a plain entry). `id` receives the identity of the folder
// itself (links followed). Returns false, with `entries` empty, when the
// enumeration cannot start: missing, not a folder, no access, or a folder of
// the system's own pseudo file systems (processes, devices, kernel control
// files: on Linux proc, sysfs, the /dev tmpfs and the like). Never throws
// (except std::bad_alloc); an error in the middle of the enumeration ends it
// with what was read so far.
bool listFolder(const std::string &path, FolderId &id, FolderEntries &entries);

// Whether every name of `path` past its first `from` bytes (the notes folder)
// is, where it exists, the name that the listing meets it under: the entry's
// own name in any letter case, not a second name that opens it too (Windows:
// the short name PLAN~MWT.TXT of "Planning notes long.txt"), and for a folder
// on the way, one that the listing enters (Windows: neither hidden nor system,
// which under Wine a folder starting with a dot is). Names that are not there
// pass: nothing is listed under them yet. POSIX has no second names, and the
// title rules refuse its hidden folders already (core/NoteNames.h). Never
// throws (except std::bad_alloc).
#ifdef _WIN32
bool isListedPath(const std::string &path, std::size_t from);
#else
inline bool isListedPath(const std::string &, std::size_t)
{
    return true;
}
#endif

// Whether anything (file, folder, or a link, dangling or not) exists at `path`
// under exactly that name as the file system matches names. On a file system
// that ignores letter case "a.txt" exists when "A.TXT" does. Never throws.
bool entryExists(const std::string &path) noexcept;

// Whether `path` is a folder or a link that leads to one, as listFolder
// tells it (isFolder). Never throws.
bool leadsToFolder(const std::string &path) noexcept;

// Creates the folder `path` (no trailing separator needed), one level only:
// its parent must exist. A folder it makes is durable (POSIX: its parent is
// flushed). The outcome is ignored: an existing folder, a missing parent or a
// refusal all return silently. Never throws.
void createFolder(const std::string &path) noexcept;

// What a path led to at one moment: the file's identity on its volume (device
// and inode on POSIX, volume serial number and file id on Windows), its size,
// and the times of the last change of its bytes and of anything about it
// (POSIX ctime, Windows ChangeTime; the system sets it, so a program that puts
// the modification time back changes it all the same), in the system's units.
// Equal stamps: no write reached the file in between, as far as the system's
// clock can tell.
struct FileStamp {
    FolderId id;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of the file at `path`, links followed; false when it cannot be
// told (nothing there, no access). One call to the system on POSIX. Never
// throws.
bool stampFile(const std::string &path, FileStamp &stamp) noexcept;

// Reads the whole existing file at `path` and hands its bytes, in order and
// unchanged, to `onBlock` in blocks of any size (large ones: a 20 MB file takes
// a handful of calls). The file is opened for reading so that others may read
// it but, where the system can enforce it, not write it meanwhile.
// Throws EInOutError when opening or reading fails (a missing file is
// FileNotFound; a missing folder on the way is InvalidFilename; a file in use
// by another process, on POSIX a lease that the other program does not give
// up within a second, is AccessDenied). Only a plain file is read: a folder, a
// device or a pipe is refused with AccessDenied before a byte is read, and a
// file of more than `maxBytes` bytes (or growing past it while read) with
// NotEnoughMemory: the caller bounds what it can use, and much beyond any use
// (a sparse file of gigabytes, say) reading would only end in an exhausted
// memory. Blocks handed
// over before a failure stay handed over. The file is closed before any
// exception leaves, also one thrown by `onBlock`, which passes through unchanged.
// When `stamp` is given, it receives the stamp of the file opened, as it stood
// before the first byte was read, and before the first block is handed over.
void readFile(const std::string &path, std::uint64_t maxBytes,
              const std::function<void(std::string_view)> &onBlock, FileStamp *stamp = nullptr);

// What a save or a delete holds the file at a note's name against, and how it
// keeps another program's version met there: taken away from the note's name
// (swapped out by the save, moved aside by the delete) and, unless it is the
// version the caller loaded, given a name of its own beside the note.
struct Guard {
    // Writes over whatever is there: nothing is compared or kept, and a link
    // at the note's name is followed to its final target.
    bool overAnything = false;
    // The note was a symbolic link when loaded: its final target is the note.
    // Otherwise a link met at the note's name is another program's change: it
    // is never followed, and is kept as it is, under the kept name.
    bool followLink = false;
    // Whether the file met is the version the caller loaded. `now` is its
    // stamp; `movedSince` says that it has been moved since the stamp was
    // taken (its change time moved with it: only the bytes can tell);
    // `readBytes` hands its bytes to a sink, in blocks, when asked (it throws
    // EInOutError where they cannot be read).
    using BlockSink = std::function<void(std::string_view)>;
    std::function<bool(const FileStamp &now, bool movedSince,
                       const std::function<void(const BlockSink &)> &readBytes)>
        isLoaded;
    // The name, within the note's folder, of the kept version at try 1, 2, ...
    std::function<std::string(int attempt)> keptName;
    // How many names keptName may be asked for.
    int attempts = 1;
};

// Makes the file at `path` hold exactly the concatenation of `parts`, replacing
// it in one step, and keeps what it replaces where `guard` says it is another
// program's version. Returns the try of guard.keptName that was kept, 0 when
// nothing was. docs/saving.md gives every step:
// - the bytes go to a new temporary file in the same folder, are flushed to
//   disk, and only then does the temporary file take the place of `path`
//   (Linux: renameat2 exchanging the two, which leaves the replaced file at
//   hand to compare, or a rename where the file system cannot exchange;
//   Windows: ReplaceFileW with a backup name). Where the system can, the file
//   has no name until it is complete (Linux O_TMPFILE), so that a killed save
//   leaves nothing; otherwise its name is one the note listing never shows (it
//   begins with a dot and does not end in ".txt");
// - before that, at the first save into the folder in each process (the folder
//   is read for it, which in a folder of many notes costs more than the save),
//   temporary files of earlier saves that a kill or a power cut left behind are
//   removed: only files in the name pattern of our own temporary files, and
//   only where no running save can own them, on this machine or another that
//   shares the folder (POSIX: made on this machine, in this boot and PID
//   namespace by a process that is gone, or untouched for a day; Windows: not
//   open and older than any save takes);
// - an existing file keeps its owner, group, permissions and extended
//   attributes with its access control list, exactly (none that the folder
//   would give a new file), and all its names. Where a new file cannot have
//   all of that (another user's file, a second hard link, an attribute that
//   needs a privilege), the bytes are written into the file itself instead
//   (POSIX): a copy of its old bytes beside it, flushed to disk first, keeps
//   the old text whole until the new one is on disk and is removed after (or
//   kept, as another program's version); a failure part-way puts the old bytes
//   back. The copy is named after the note with "~" before ".txt", so that
//   after a crash part-way the listing shows it, and gets that name only once
//   its bytes are on disk. Such a copy that a crash left is removed by the next
//   save of the note when it holds what the note holds, and stays when it
//   differs;
// - when it returns, the new bytes, the new name and the kept version are on
//   disk;
// - an existing file that may not be written is refused with AccessDenied and stays
//   untouched: read-only (no write bit on POSIX, for root as well), in use
//   (POSIX: a lease that another program does not give up within a second), or
//   one that must be written in place but may not be read;
// - a missing folder on the way gives InvalidFilename; a full disk, a quota or
//   a file size limit, or a write that stores fewer bytes than asked gives
//   DiskFull; no free kept name AccessDenied.
// On every failure the file at `path` stays exactly as it was and no temporary
// file is left behind. Throws EInOutError. When `written` is given, a save
// that succeeds sets it to the stamp of the new file.
int replaceFile(const std::string &path, std::span<const std::string_view> parts,
                const Guard &guard, FileStamp *written = nullptr);

// Deletes the file at `path`: it is moved aside from the note's name in one
// step, compared as replaceFile compares what it replaces, and removed, or
// kept under guard.keptName where it is another program's version. Returns
// the try that was kept, 0 when nothing was. The outcome is otherwise
// ignored: a missing, read-only or busy file stays as it is (POSIX would let a
// read-only file go along with its folder's permission, and root any file; a
// file without a write bit is kept as Windows keeps a read-only file), and so
// does one whose other version cannot be kept. The deletion is on disk when
// it returns. Never throws.
int deleteFile(const std::string &path, const Guard &guard) noexcept;

// Whether `path` itself is a symbolic link (POSIX), or a reparse point that
// stands for another name (Windows: a symbolic link or a junction; a file
// compressed by the system or a placeholder of a synchronised folder is a
// reparse point too, but no link). Never throws.
bool isLink(const std::string &path) noexcept;

} // namespace store::os
