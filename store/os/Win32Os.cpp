// The store's operating-system calls on Windows. Paths reach Windows as UTF-16 and
// without the \\?\ prefix, so Windows resolves them as any program's paths are
// resolved (forward slashes, the current drive for a path from the root).
#include "store/os/Os.h"

#include "store/EInOutError.h"
#include "store/os/StepSeam.h"
#include "store/os/Win32Errors.h"
#include "store/os/Win32Handle.h"
#include "store/os/Win32Names.h"
#include "store/os/Win32Text.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace store::os {

namespace {

// The longest path, in UTF-16 code units, that the store hands to Windows; a
// longer one is refused with ERROR_FILENAME_EXCED_RANGE (InvalidFilename)
// before any call. Windows itself stops at MAX_PATH (260 with the terminating
// NUL) for paths without the \\?\ prefix; the few units left over are the room
// that the temporary file next to a note and the drive letter of a path from
// the root may need.
constexpr std::size_t kMaxPathUnits = 255;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What a note file keeps through a save besides its name.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                  | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Large blocks: a note of many megabytes takes a handful of calls.
constexpr DWORD kBlockSize = 1 << 20;

// `path` as Windows takes it, or the Windows error for a path that must not reach
// it: one that is not UTF-8, names a device or a stream, or is too long.
std::wstring widePathOrThrow(const std::string &path)
{
    std::optional<std::wstring> wide = toUtf16(path);
    if (!wide || !isPlainPath(*wide))
        throwWindowsError(ERROR_INVALID_NAME);
    if (wide->size() > kMaxPathUnits)
        throwWindowsError(ERROR_FILENAME_EXCED_RANGE);
    return *wide;
}

// The same for the operations that report nothing.
std::optional<std::wstring> widePath(const std::string &path)
{
    std::optional<std::wstring> wide = toUtf16(path);
    if (!wide || !isPlainPath(*wide) || wide->size() > kMaxPathUnits)
        return std::nullopt;
    return wide;
}

std::wstring folderOf(const std::wstring &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The file that a symbolic link (or other reparse point) finally leads to, so
// that the link stays a link and its target gets the new text.
std::wstring finalPathOf(const std::wstring &path)
{
    Win32Handle file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        throwLastError();
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD size = GetFinalPathNameByHandleW(file.get(), nullptr, 0, flags);
    if (size == 0)
        throwLastError();
    std::wstring result(size, L'\0');
    size = GetFinalPathNameByHandleW(file.get(), result.data(), size, flags);
    if (size == 0 || size >= result.size())
        throwLastError();
    result.resize(size);
    return result;
}

// How long a save may take at most between creating its temporary file and
// putting it in the note's place. A temporary file of ours that is older than
// this and not open is left from a save that was killed or cut off by a power
// failure. Windows tells no process by the name, so its age must tell instead.
constexpr ULONGLONG kStaleAfter100ns = 10ull * 60 * 10'000'000;

// ".z" and five hexadecimal digits: the name of a temporary file of ours.
bool isTempName(std::wstring_view name)
{
    if (name.size() != 7 || name[0] != L'.' || name[1] != L'z')
        return false;
    return std::all_of(name.begin() + 2, name.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
    });
}

ULONGLONG ticksOf(const FILETIME &time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Removes our own temporary files from `folder` that no running save can own:
// old enough, and not open anywhere (a running save keeps its file open while
// writing it). A backup (".zXXXXX.old") may hold a note and is never touched.
// Looking through a folder of many notes costs more than a save: done once
// per folder in each run.
void removeStaleTempFiles(const std::wstring &folder) noexcept
{
    try {
        static std::mutex lock;
        static std::set<std::wstring> tidied;
        {
            const std::lock_guard<std::mutex> locked(lock);
            if (!tidied.insert(folder).second)
                return;
        }
        WIN32_FIND_DATAW data;
        const HANDLE find = FindFirstFileW((folder + L".z*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return;
        std::unique_ptr<void, decltype(&FindClose)> findGuard(find, &FindClose);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        do {
            if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
                    != 0
                || !isTempName(data.cFileName)
                || ticksOf(now) < ticksOf(data.ftLastWriteTime) + kStaleAfter100ns)
                continue;
            // Shared with nobody: fails while any save still has it open.
            Win32Handle stale(
                CreateFileW((folder + data.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        } while (FindNextFileW(find, &data));
    } catch (...) {
        // Only tidying: the save goes on.
    }
}

// A new temporary file in `folder`, opened for writing. Its name begins with a
// dot and has no ".txt", so the note listing never shows it, and is short, so
// that it fits wherever the note's own name fits. Unless committed, it is
// removed again when it goes out of scope, whatever went wrong.
class TempFile {
public:
    explicit TempFile(const std::wstring &folder)
    {
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u
                              ^ static_cast<unsigned>(GetTickCount64());
        for (int attempt = 0; attempt < 100; ++attempt) {
            wchar_t name[16];
            std::swprintf(name, 16, L".z%05x", (seed + counter++ * 40503u) & 0xfffffu);
            path_ = folder + name;
            handle_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (handle_)
                return;
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                path_.clear();
                throwWindowsError(error);
            }
        }
        path_.clear();
        throwWindowsError(ERROR_FILE_EXISTS);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile()
    {
        handle_.close();
        if (!committed_ && !path_.empty())
            DeleteFileW(path_.c_str());
    }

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

void writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 26));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), wanted, &written, nullptr))
            throwLastError();
        if (written < wanted) // stored fewer bytes than asked: no room left
            throwWindowsError(ERROR_DISK_FULL);
        bytes.remove_prefix(written);
    }
}

std::int64_t timeOf(const LARGE_INTEGER &time)
{
    return static_cast<std::int64_t>(time.QuadPart);
}

// The stamp of an open file: its id and size, and the times of the last
// change of its bytes and of anything about it.
bool stampOf(HANDLE file, FileStamp &stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO times;
    if (!GetFileInformationByHandle(file, &info)
        || !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
        return false;
    stamp = FileStamp{FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow},
                      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                      timeOf(times.LastWriteTime), timeOf(times.ChangeTime)};
    return true;
}

// Whether the entry at `path` is there and carries `attribute`; false on any failure.
bool hasAttribute(const std::string &path, DWORD attribute) noexcept
{
    try {
        const std::optional<std::wstring> wide = widePath(path);
        if (!wide)
            return false;
        const DWORD attributes = GetFileAttributesW(wide->c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
    } catch (...) {
        return false;
    }
}

} // namespace

std::vector<std::string> environmentEntries()
{
    std::vector<std::string> entries;
    std::unique_ptr<wchar_t, decltype(&FreeEnvironmentStringsW)> block(GetEnvironmentStringsW(),
                                                                       &FreeEnvironmentStringsW);
    if (!block)
        return entries;
    for (const wchar_t *entry = block.get(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        if (std::optional<std::string> text = toUtf8(entry))
            entries.push_back(std::move(*text));
    }
    return entries;
}

std::string fallbackDataFolder()
{
    return std::string();
}

bool listFolder(const std::string &path, FolderId &id, FolderEntries &entries)
{
    entries.clear();
    const std::optional<std::wstring> folder = widePath(path);
    if (!folder)
        return false;

    // The folder's identity with links followed, which is what makes a loop of
    // links visible: the folder at the end of the loop has the same file id.
    {
        Win32Handle handle(CreateFileW(folder->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!handle || !GetFileInformationByHandle(handle.get(), &info)
            || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return false;
        id = FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    }

    std::wstring pattern = *folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) // the root of an empty drive has not even "."
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    std::unique_ptr<void, decltype(&FindClose)> findGuard(find, &FindClose);
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::optional<std::string> utf8 = toUtf8(name);
        if (!utf8) // a lone surrogate: no title could open this file
            continue;
        const DWORD attributes = data.dwFileAttributes;
        entries.add(*utf8, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                    (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0);
    } while (FindNextFileW(find, &data));
    return true;
}

bool entryExists(const std::string &path) noexcept
{
    try {
        const std::optional<std::wstring> wide = widePath(path);
        return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
    } catch (...) {
        return false;
    }
}

bool leadsToFolder(const std::string &path) noexcept
{
    return hasAttribute(path, FILE_ATTRIBUTE_DIRECTORY);
}

void createFolder(const std::string &path) noexcept
{
    try {
        if (const std::optional<std::wstring> wide = widePath(path))
            CreateDirectoryW(wide->c_str(), nullptr);
    } catch (...) {
        // Ignored like every other outcome: the save that follows reports it.
    }
}

bool stampFile(const std::string &path, FileStamp &stamp) noexcept
{
    try {
        const std::optional<std::wstring> wide = widePath(path);
        if (!wide)
            return false;
        Win32Handle file(CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return file && stampOf(file.get(), stamp);
    } catch (...) {
        return false;
    }
}

void readFile(const std::string &path, std::uint64_t maxBytes,
              const std::function<void(std::string_view)> &onBlock, FileStamp *stamp)
{
    const std::wstring wide = widePathOrThrow(path);
    // Others may read the note meanwhile, but not change it under our feet.
    Win32Handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        throwLastError();
    // Only a plain file on a disk is a note: a pipe or a device would be read
    // for ever. Folders are refused by the open itself.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        throwWindowsError(ERROR_ACCESS_DENIED);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size))
        throwLastError();
    if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes)
        throwWindowsError(ERROR_NOT_ENOUGH_MEMORY);
    if (stamp != nullptr && !stampOf(file.get(), *stamp))
        throwLastError();
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    std::uint64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.get(), kBlockSize, &got, nullptr))
            throwLastError();
        if (got == 0)
            break;
        // A file that grows while it is read is held to the same bound.
        total += got;
        if (total > maxBytes)
            throwWindowsError(ERROR_NOT_ENOUGH_MEMORY);
        onBlock(std::string_view(buffer.get(), got));
    }
    if (!file.close())
        throwLastError();
}

namespace {

// Hands the bytes of the file at `path` to `sink`, in blocks.
void readWhole(const std::wstring &path, const Guard::BlockSink &sink)
{
    Win32Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        throwLastError();
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.get(), kBlockSize, &got, nullptr))
            throwLastError();
        if (got == 0)
            return;
        sink(std::string_view(buffer.get(), got));
    }
}

// The stamp of the file at `path` itself (a link is not followed); false
// where there is none.
bool stampAt(const std::wstring &path, FileStamp &stamp, DWORD &attributes)
{
    attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    Win32Handle file(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file && stampOf(file.get(), stamp);
}

// Whether the file at `path` is the version the guard's caller loaded. A link
// or a folder never is.
bool isLoadedVersion(const std::wstring &path, bool movedSince, const Guard &guard)
{
    FileStamp stamp;
    DWORD attributes = 0;
    if (!stampAt(path, stamp, attributes))
        throwLastError();
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return false;
    return guard.isLoaded(stamp, movedSince,
                          [&](const Guard::BlockSink &sink) { readWhole(path, sink); });
}

// Gives the file at `from` the first free kept name in `folder`: a second
// name (a hard link) or, with `move`, its only one, write-through. Never in
// another file's place. Returns the try; AccessDenied where none was free.
int keepUnder(const std::wstring &folder, const std::wstring &from, const Guard &guard, bool move)
{
    for (int attempt = 1; attempt <= guard.attempts; ++attempt) {
        const std::optional<std::wstring> name = toUtf16(guard.keptName(attempt));
        if (!name)
            throwWindowsError(ERROR_INVALID_NAME);
        const std::wstring kept = folder + *name;
        const BOOL done = move ? MoveFileExW(from.c_str(), kept.c_str(), MOVEFILE_WRITE_THROUGH)
                               : CreateHardLinkW(kept.c_str(), from.c_str(), nullptr);
        if (done)
            return attempt;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            throwWindowsError(error);
    }
    throwWindowsError(ERROR_ACCESS_DENIED);
}

// What the note's name held and is now at `aside`: gone where it is the loaded
// version, else kept under a name of its own.
int settleAside(const std::wstring &aside, const std::wstring &folder, const Guard &guard)
{
    if (isLoadedVersion(aside, true, guard)) {
        DeleteFileW(aside.c_str());
        return 0;
    }
    return keepUnder(folder, aside, guard, true);
}

// A free hidden name of ours in `folder` for a note moved aside. It ends in
// ".old", which the removal of leftover temporary files never touches: should
// a power cut come between the move and the keeping of another program's
// version, that version stays, hidden but whole.
std::wstring asideName(const std::wstring &folder)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const TempFile probe(folder); // gone again with the probe
        std::wstring name = probe.path() + L".old";
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            return name;
    }
    throwWindowsError(ERROR_FILE_EXISTS);
}

// Makes what a replace or move put at `path` durable: FlushFileBuffers on a
// file writes out its data and its metadata (its name among them); on NTFS it
// forces the metadata journal, in which the rename lies, to the disk.
// ReplaceFileW has no write-through of its own, so without this a power cut
// after a save could bring the old note back.
void flushNameOf(const std::wstring &path)
{
    Win32Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file)
        FlushFileBuffers(file.get());
}

} // namespace

int replaceFile(const std::string &path, std::span<const std::string_view> parts,
                const Guard &guard, FileStamp *written)
{
    std::wstring target = widePathOrThrow(path);
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) // a missing folder, a name Windows refuses
            throwWindowsError(error);
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
               && (guard.overAnything || guard.followLink)) {
        // Only a note loaded through its link is followed: a link another
        // program put in its place is that program's change, and is kept.
        target = finalPathOf(target);
        attributes = GetFileAttributesW(target.c_str());
    }
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    const bool link = exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Checked here rather than left to the calls below: a rename replaces a
    // read-only file where opening it for writing would have been refused.
    if (exists && !link && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        throwWindowsError(ERROR_ACCESS_DENIED);
    betweenSteps("looked");

    const std::wstring folder = folderOf(target);
    removeStaleTempFiles(folder);
    TempFile temp(folder);
    for (std::string_view part : parts)
        writeAll(temp.handle(), part);
    if (!FlushFileBuffers(temp.handle()) || !temp.close())
        throwLastError();
    // ReplaceFileW carries the attributes over by itself on Windows, but not
    // every implementation of it does (Wine's renames), so the new file gets
    // them before it takes the old one's place.
    if (exists && !link)
        SetFileAttributesW(temp.path().c_str(), attributes & kKeptAttributes);
    betweenSteps("written");

    // Windows cannot give a file open elsewhere a second name and then take
    // it away again: what stood at the note's name is judged only once it is
    // out of the way, at the backup name.
    int kept = 0;
    // ReplaceFileW leaves the file it replaced at the backup name, out of
    // every other program's way: what it holds is what the note held when the
    // new file took its place.
    const std::wstring backup = asideName(folder);
    const DWORD flags = REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS;
    if (exists && !link
        && ReplaceFileW(target.c_str(), temp.path().c_str(), backup.c_str(), flags, nullptr,
                        nullptr)) {
        temp.commit();
        betweenSteps("exchanged");
        if (guard.overAnything) {
            DeleteFileW(backup.c_str());
        } else {
            kept = settleAside(backup, folder, guard);
        }
    } else {
        const DWORD error = exists && !link ? GetLastError() : ERROR_FILE_NOT_FOUND;
        if (error == ERROR_UNABLE_TO_REMOVE_REPLACED) // in use, or not ours to change
            throwWindowsError(ERROR_ACCESS_DENIED);
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            throwWindowsError(error);
        }
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT)
            throwWindowsError(error);
        // Nothing (or a link, kept above) at the note's name: the new file
        // takes it, write-through. What a link left there goes aside first.
        if (link && !guard.overAnything
            && !MoveFileExW(target.c_str(), backup.c_str(), MOVEFILE_WRITE_THROUGH))
            throwLastError();
        const DWORD replace = guard.overAnything ? MOVEFILE_REPLACE_EXISTING : 0;
        if (!MoveFileExW(temp.path().c_str(), target.c_str(), replace | MOVEFILE_WRITE_THROUGH))
            throwLastError();
        temp.commit();
        if (link && !guard.overAnything)
            kept = settleAside(backup, folder, guard);
    }
    flushNameOf(target);
    DWORD now = 0;
    if (written != nullptr)
        stampAt(target, *written, now);
    return kept;
}

int deleteFile(const std::string &path, const Guard &guard) noexcept
{
    try {
        // Windows refuses to delete a read-only file itself; not every
        // implementation of it does (Wine as root), so it is asked first.
        const std::optional<std::wstring> wide = widePath(path);
        if (!wide)
            return 0;
        const DWORD attributes = GetFileAttributesW(wide->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return 0;
        // A note loaded through its link goes as a link; its target stays.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && guard.followLink) {
            DeleteFileW(wide->c_str());
            return 0;
        }
        const std::wstring folder = folderOf(*wide);
        betweenSteps("looked");
        // Moved aside write-through, which makes the note's going durable
        // (DeleteFileW alone is not: a power cut could bring the note back).
        // The hidden file left there is then deleted, not durably: should a
        // power cut bring it back, it is hidden and holds the loaded version.
        const std::wstring aside = asideName(folder);
        if (!MoveFileExW(wide->c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH))
            return 0;
        betweenSteps("moved aside");
        try {
            return settleAside(aside, folder, guard);
        } catch (...) {
            MoveFileExW(aside.c_str(), wide->c_str(), MOVEFILE_WRITE_THROUGH);
            return 0;
        }
    } catch (...) {
        // Deleting a note reports nothing: the note stays.
        return 0;
    }
}

bool isLink(const std::string &path) noexcept
{
    return hasAttribute(path, FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace store::os
