// The store's operating-system calls on Windows. Paths reach Windows as UTF-16 and
// without the \\?\ prefix, so Windows resolves them as any program's paths are
// resolved (forward slashes, the current drive for a path from the root).
// The calls a save and a delete are made of are in Win32Files.cpp.
#include "store/os/Os.h"

#include "store/EInOutError.h"
#include "store/os/Win32Errors.h"
#include "store/os/Win32Handle.h"
#include "store/os/Win32Paths.h"
#include "store/os/Win32Stamp.h"
#include "store/os/Win32Text.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>

namespace store::os {

namespace {

// How much one read takes: a note of many megabytes takes a handful of calls.
constexpr DWORD kBlockSize = 1 << 20;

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

// The identity of what `handle` opened: FILE_ID_INFO's 128-bit file id and
// 64-bit volume serial number. The 64-bit index of GetFileInformationByHandle
// is not unique on every file system (ReFS), and two folders taken for one
// would make the listing skip the second with its notes. A file system that
// does not answer FileIdInfo gives the 64-bit index, which is all it has.
FileId identityOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION &info)
{
    FILE_ID_INFO fileId;
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &fileId, sizeof fileId))
        return FileId{info.dwVolumeSerialNumber, 0,
                      std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    static_assert(sizeof fileId.FileId.Identifier == sizeof low + sizeof high);
    std::memcpy(&low, fileId.FileId.Identifier, sizeof low);
    std::memcpy(&high, fileId.FileId.Identifier + sizeof low, sizeof high);
    return FileId{fileId.VolumeSerialNumber, high, low};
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
        id = identityOf(handle.get(), info);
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

bool isLink(const std::string &path) noexcept
{
    try {
        const std::optional<std::wstring> wide = widePath(path);
        return wide && isLinkEntry(*wide, GetFileAttributesW(wide->c_str()));
    } catch (...) {
        return false;
    }
}

} // namespace store::os
