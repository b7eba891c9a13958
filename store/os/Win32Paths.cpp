#include "store/os/Win32Paths.h"

#include "store/core/NoteNames.h"
#include "store/os/Os.h"
#include "store/os/Win32Errors.h"
#include "store/os/Win32Handle.h"
#include "store/os/Win32Text.h"

#include <windows.h>

namespace store::os {

std::wstring widePathOrThrow(const std::string &path)
{
    std::optional<std::wstring> wide = toUtf16(path);
    if (!wide || !core::hasNoReservedName(path, kNameRules))
        throwWindowsError(ERROR_INVALID_NAME);
    if (wide->size() > kNameRules.maxPathUnits)
        throwWindowsError(ERROR_FILENAME_EXCED_RANGE);
    return *wide;
}

std::optional<std::wstring> widePath(const std::string &path)
{
    std::optional<std::wstring> wide = toUtf16(path);
    if (!wide || !core::hasNoReservedName(path, kNameRules)
        || wide->size() > kNameRules.maxPathUnits)
        return std::nullopt;
    return wide;
}

std::wstring folderOf(const std::wstring &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool isLinkEntry(const std::wstring &path, DWORD attributes) noexcept
{
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return false;
    // The tag is the reparse point's own: opened without following it.
    Win32Handle entry(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!entry
        || !GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &tag, sizeof tag))
        return true;
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
           && IsReparseTagNameSurrogate(tag.ReparseTag);
}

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

} // namespace store::os
