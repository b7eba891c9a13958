// The store's operating-system calls on Windows. Paths reach Windows as UTF-16 and
// without the \\?\ prefix, so Windows resolves them as any program's paths are
// resolved (forward slashes, the current drive for a path from the root).
// The steps of a save and a delete live in the files beside this one.
#include "store/os/Os.h"

#include "store/EInOutError.h"
#include "store/os/StepSeam.h"
#include "store/os/Win32Bytes.h"
#include "store/os/Win32Errors.h"
#include "store/os/Win32Handle.h"
#include "store/os/Win32Keeping.h"
#include "store/os/Win32Paths.h"
#include "store/os/Win32Stamp.h"
#include "store/os/Win32TempFile.h"
#include "store/os/Win32Text.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <optional>

namespace store::os {

namespace {

// What a note file keeps through a save besides its name.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                  | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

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

bool listFolder(const std::string &path, FileId &id, FolderEntries &entries)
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
        id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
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
