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

// The operating-system calls the note store stands on, besides those a save
// and a delete are made of (os/Files.h). One backend implements them
// (os/PosixOs.cpp and os/PosixFiles.cpp, os/Win32Os.cpp and os/Win32Files.cpp);
// everything above them is the same on every platform. Paths are UTF-8 and already joined with
// kSeparator by the caller; a backend converts them to what the system wants (UTF-16 on Windows)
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

// Identity of a file or folder on its volume: device and inode on POSIX,
// volume serial number and file id on Windows (for a folder FILE_ID_INFO's 128
// bits, which unlike the 64-bit index are unique on ReFS too). Two paths that
// reach the same folder through links give equal ids; the listing uses this
// to walk each folder once.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t fileHigh = 0;
    std::uint64_t fileLow = 0;
    friend auto operator<=>(const FileId &, const FileId &) = default;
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
bool listFolder(const std::string &path, FileId &id, FolderEntries &entries);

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
    FileId id;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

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

// Whether `path` itself is a symbolic link (POSIX) or a link on Windows: a
// reparse point that stands for another name, or a file whose final path is
// another's (isLinkEntry, Win32Paths.h). Never throws.
bool isLink(const std::string &path) noexcept;

} // namespace store::os
