// The calls of os/Files.h on Windows: each one Win32 call or a few, nothing
// decided here. Names are joined to the folder's path and reach Windows as
// UTF-16; the note's own path was checked before (Win32Paths).
#include "store/os/Files.h"

#include "store/EInOutError.h"
#include "store/os/Win32Errors.h"
#include "store/os/Win32Handle.h"
#include "store/os/Win32Paths.h"
#include "store/os/Win32Stamp.h"
#include "store/os/Win32Text.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace store::os {

namespace {

// What a note file keeps through a save besides its name.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                  | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// How much one read takes, and one write at the most.
constexpr DWORD kBlockSize = 1 << 20;
constexpr std::size_t kWriteBlock = std::size_t(1) << 26;
// The longest path Windows takes without the \\?\ prefix (MAX_PATH less its
// NUL), less the drive that a path from the root of the current drive gets.
constexpr std::size_t kMaxPathUnits = MAX_PATH - 1 - 2;
// The prefix of a path that GetFinalPathNameByHandleW gives.
constexpr std::string_view kFinalPathPrefix = "\\\\?\\";

HANDLE handleOf(File::Native native)
{
    return reinterpret_cast<HANDLE>(native);
}

File::Native nativeOf(HANDLE handle)
{
    return reinterpret_cast<File::Native>(handle);
}

File fileOf(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? File() : File(nativeOf(handle));
}

std::wstring wide(const std::string &path)
{
    std::optional<std::wstring> converted = toUtf16(path);
    if (!converted)
        throwWindowsError(ERROR_INVALID_NAME);
    return std::move(*converted);
}

bool fileExists(DWORD error)
{
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

void toStart(HANDLE file)
{
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        throwLastError();
}

void writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min(bytes.size(), kWriteBlock));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), wanted, &written, nullptr))
            throwLastError();
        if (written < wanted) // stored fewer bytes than asked: no room left
            throwWindowsError(ERROR_DISK_FULL);
        bytes.remove_prefix(written);
    }
}

template <typename OnBlock>
void readBlocks(HANDLE file, OnBlock &&onBlock)
{
    toStart(file);
    const std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.get(), kBlockSize, &got, nullptr))
            throwLastError();
        if (got == 0)
            return;
        onBlock(std::string_view(buffer.get(), got));
    }
}

// Whether `path` is a link that no rename or delete may take: under Wine
// one of the host's symbolic links, which a rename or a delete of its name
// does not reach, but its target, wherever that lies (the target moved into
// the notes folder, or gone).
bool takesItsTarget(const std::wstring &path) noexcept
{
    return leadsElsewhere(path, GetFileAttributesW(path.c_str()));
}

BY_HANDLE_FILE_INFORMATION informationOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        throwLastError();
    return info;
}

} // namespace

// File

File::File(File &&other) noexcept : native_(other.native_)
{
    other.native_ = kNone;
}

File &File::operator=(File &&other) noexcept
{
    if (this != &other) {
        if (native_ != kNone)
            CloseHandle(handleOf(native_));
        native_ = other.native_;
        other.native_ = kNone;
    }
    return *this;
}

File::~File()
{
    if (native_ != kNone)
        CloseHandle(handleOf(native_));
}

FileStamp File::stamp() const
{
    FileStamp stamp;
    if (!stampOf(handleOf(native_), stamp))
        throwLastError();
    return stamp;
}

std::uint64_t File::names() const
{
    return informationOf(handleOf(native_)).nNumberOfLinks;
}

File File::duplicate() const
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), handleOf(native_), GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
        throwLastError();
    return File(nativeOf(copy));
}

std::uint64_t File::write(std::span<const std::string_view> parts)
{
    toStart(handleOf(native_));
    std::uint64_t size = 0;
    for (std::string_view part : parts) {
        writeAll(handleOf(native_), part);
        size += part.size();
    }
    return size;
}

std::uint64_t File::copyFrom(const File &from)
{
    toStart(handleOf(native_));
    std::uint64_t size = 0;
    readBlocks(handleOf(from.native_), [&](std::string_view block) {
        writeAll(handleOf(native_), block);
        size += block.size();
    });
    return size;
}

void File::read(const std::function<void(std::string_view)> &sink) const
{
    readBlocks(handleOf(native_), sink);
}

void File::truncate(std::uint64_t size)
{
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handleOf(native_), end, nullptr, FILE_BEGIN)
        || !SetEndOfFile(handleOf(native_)))
        throwLastError();
}

void File::reserve(std::uint64_t)
{
    // Windows sets no room aside that a write could not take: the write
    // itself reports a full disk.
}

bool File::lock()
{
    // One byte far past any text: Windows' locks hold off reads and writes
    // of the bytes they cover, and no program reads this one.
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(handleOf(native_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at))
        return true;
    if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING)
        return false;
    throwLastError();
}

void File::flush()
{
    if (!FlushFileBuffers(handleOf(native_)))
        throwLastError();
}

void File::close()
{
    HANDLE handle = handleOf(native_);
    native_ = kNone;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle))
        throwLastError();
}

// NoteFolder

NoteFolder::NoteFolder(const std::string &folder, const std::string &notePath)
    : folder_(folder), notePath_(notePath)
{
    // A final path that the system gave for a link the note was loaded
    // through is taken as it is; any other is checked as every path is.
    if (!notePath.starts_with(kFinalPathPrefix))
        widePathOrThrow(notePath);
    capabilities_.replaceKeepingBackup = true;
    capabilities_.inPlace = true;
}

NoteFolder::~NoteFolder() = default;

bool NoteFolder::fits(std::size_t nameBytes) const noexcept
{
    if (folder_.starts_with(kFinalPathPrefix))
        return true;
    const std::optional<std::wstring> folder = toUtf16(folder_);
    return folder && folder->size() + nameBytes <= kMaxPathUnits;
}

FileId NoteFolder::identity() const
{
    // The folder is named anew at every call: this tells which one its path
    // leads to now.
    const std::wstring path = folder_.empty() ? std::wstring(L".") : wide(folder_);
    Win32Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FileStamp stamp;
    if (!file || !stampOf(file.get(), stamp))
        throwLastError();
    return stamp.id;
}

Entry NoteFolder::look(const std::string &name) const
{
    const std::wstring path = wide(folder_ + name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return Entry{};
        throwWindowsError(error); // a missing folder, a name Windows refuses
    }
    Entry entry;
    Win32Handle file(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || !stampOf(file.get(), entry.stamp))
        throwLastError();
    entry.kind = isLinkEntry(path, attributes, file.get())      ? EntryKind::Link
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder
                                                                : EntryKind::PlainFile;
    entry.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    entry.names = informationOf(file.get()).nNumberOfLinks;
    return entry;
}

bool NoteFolder::mayRead(const std::string &) const noexcept
{
    // Windows tells only by opening.
    return true;
}

bool NoteFolder::mayWrite(const std::string &) const noexcept
{
    return true;
}

File NoteFolder::openToRead(const std::string &name) const
{
    const std::wstring path = wide(folder_ + name);
    Win32Handle file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
    if (!file)
        throwLastError();
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        throwWindowsError(ERROR_ACCESS_DENIED);
    return File(nativeOf(file.release()));
}

File NoteFolder::openToFlush(const std::string &name) const
{
    const std::wstring path = wide(folder_ + name);
    Win32Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        throwLastError();
    return File(nativeOf(file.release()));
}

File NoteFolder::openNote(const std::string &name) const
{
    // A note that a new file replaces is opened for its attributes alone,
    // which stands in no other program's way.
    const std::wstring path = wide(folder_ + name);
    Win32Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        throwLastError();
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        throwWindowsError(ERROR_ACCESS_DENIED);
    if (informationOf(file.get()).nNumberOfLinks < 2)
        return File(nativeOf(file.release()));
    // One with other names is written in place (the replace would leave them
    // the old text): opened for writing, and shared for reading alone, so
    // that no other program writes it between the copy of its old bytes and
    // the last byte of the new (in place 7 and 8). One that another program
    // holds open for writing is in use (32).
    file.reset(CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        throwLastError();
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        throwWindowsError(ERROR_ACCESS_DENIED);
    return File(nativeOf(file.release()));
}

File NoteFolder::makeNamelessFile(bool, bool) const
{
    return File(); // Windows has no nameless files
}

File NoteFolder::makeFile(const std::string &name, bool readable, bool) const
{
    const std::wstring path = wide(folder_ + name);
    // Shared for deleting as well: the save gives it its names and takes
    // them away again while it holds it open (in place 6 and 9).
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE | (readable ? GENERIC_READ : 0),
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && !fileExists(GetLastError()))
        throwLastError();
    return fileOf(file);
}

bool NoteFolder::nameFile(const File &, const std::string &) const
{
    throwWindowsError(ERROR_NOT_SUPPORTED); // no nameless files to name
}

bool NoteFolder::addName(const std::string &from, const std::string &to) const
{
    if (CreateHardLinkW(wide(folder_ + to).c_str(), wide(folder_ + from).c_str(), nullptr))
        return true;
    if (!fileExists(GetLastError()))
        throwLastError();
    return false;
}

bool NoteFolder::renameNoReplace(const std::string &from, const std::string &to) const
{
    const std::wstring source = wide(folder_ + from);
    if (takesItsTarget(source))
        throwWindowsError(ERROR_ACCESS_DENIED);
    if (MoveFileExW(source.c_str(), wide(folder_ + to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    if (!fileExists(GetLastError()))
        throwLastError();
    return false;
}

void NoteFolder::renameOver(const std::string &from, const std::string &to) const
{
    const std::wstring source = wide(folder_ + from);
    if (takesItsTarget(source))
        throwWindowsError(ERROR_ACCESS_DENIED);
    if (!MoveFileExW(source.c_str(), wide(folder_ + to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throwLastError();
}

bool NoteFolder::exchange(const std::string &, const std::string &) const
{
    throwWindowsError(ERROR_NOT_SUPPORTED); // capabilities().exchange is false
}

ReplaceOutcome NoteFolder::replaceKeepingBackup(const std::string &note,
                                                const std::string &replacement,
                                                const std::string &backup) const
{
    const DWORD flags = REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS;
    if (ReplaceFileW(wide(folder_ + note).c_str(), wide(folder_ + replacement).c_str(),
                     wide(folder_ + backup).c_str(), flags, nullptr, nullptr))
        return ReplaceOutcome::Replaced;
    const DWORD error = GetLastError();
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        if (look(note).kind == EntryKind::Nothing)
            return ReplaceOutcome::NoteMissing;
        throwWindowsError(error);
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return ReplaceOutcome::NotReplaced;
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        return ReplaceOutcome::NotMoved;
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        return ReplaceOutcome::BackupOnly;
    default:
        throwWindowsError(error);
    }
}

bool NoteFolder::removeName(const std::string &name) const noexcept
{
    try {
        const std::wstring path = wide(folder_ + name);
        return !takesItsTarget(path) && DeleteFileW(path.c_str()) != 0;
    } catch (...) {
        return false;
    }
}

void NoteFolder::carryGroupAndMode(const File &, const File &) const noexcept {}

bool NoteFolder::carryAccess(const std::string &from, const File &, const File &to) const
{
    // ReplaceFileW carries the attributes over by itself on Windows, but not
    // every implementation of it does (Wine's renames), so the new file gets
    // them before it takes the old one's place. Its security comes with the
    // replace.
    const DWORD attributes = GetFileAttributesW(wide(folder_ + from).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kKeptAttributes) == 0)
        return true;
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes & kKeptAttributes;
    SetFileInformationByHandle(handleOf(to.native()), FileBasicInfo, &info, sizeof info);
    return true;
}

void NoteFolder::flushNames(const File *through) const
{
    // FlushFileBuffers on a file writes out its data and its metadata; on
    // NTFS it forces the metadata journal, in which a replace or a move lies,
    // to the disk (docs/saving.md says which of that is an assumption).
    if (through != nullptr && !FlushFileBuffers(handleOf(through->native())))
        throwLastError();
}

bool NoteFolder::needsAFileToFlushNames() const noexcept
{
    // The moves are write-through, but not every file system honours it (a
    // network share may not): a delete flushes through the note it holds.
    return true;
}

// Paths and processes

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path)
{
    return path.substr(folderOf(path).size());
}

std::string finalTarget(const std::string &path)
{
    const std::wstring note = widePathOrThrow(path);
    const DWORD attributes = GetFileAttributesW(note.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !isLinkEntry(note, attributes))
        return path;
    std::optional<std::string> target = toUtf8(finalPathOf(note));
    if (!target)
        throwWindowsError(ERROR_INVALID_NAME);
    return std::move(*target);
}

std::string writerOfThisProcess()
{
    // Windows tells no process of another machine or session from one of
    // ours by its id: only the age of a leftover counts.
    return "0000000000000000";
}

std::uint64_t idOfThisProcess() noexcept
{
    return GetCurrentProcessId();
}

bool processGone(std::uint64_t) noexcept
{
    return false;
}

std::int64_t secondsSinceChanged(const FileStamp &stamp) noexcept
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = static_cast<std::int64_t>((static_cast<ULONGLONG>(now.dwHighDateTime) << 32)
                                                 | now.dwLowDateTime);
    return (ticks - stamp.changed) / 10'000'000;
}

} // namespace store::os
