#include "store/os/Win32Paths.h"

#include "store/os/Win32Errors.h"
#include "store/os/Win32Handle.h"
#include "store/os/Win32Names.h"
#include "store/os/Win32Text.h"

#include <windows.h>

namespace store::os {

namespace {

// The longest path, in UTF-16 code units, that the store hands to Windows; a
// longer one is refused with ERROR_FILENAME_EXCED_RANGE (InvalidFilename)
// before any call. Windows itself stops at MAX_PATH (260 with the terminating
// NUL) for paths without the \\?\ prefix; the few units left over are the room
// that the temporary file next to a note and the drive letter of a path from
// the root may need.
constexpr std::size_t kMaxPathUnits = 255;

} // namespace

std::wstring widePathOrThrow(const std::string &path)
{
    std::optional<std::wstring> wide = toUtf16(path);
    if (!wide || !isPlainPath(*wide))
        throwWindowsError(ERROR_INVALID_NAME);
    if (wide->size() > kMaxPathUnits)
        throwWindowsError(ERROR_FILENAME_EXCED_RANGE);
    return *wide;
}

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
