#include "store/os/Win32Paths.h"

#include "store/core/NoteNames.h"
#include "store/os/Os.h"
#include "store/os/Win32Errors.h"
#include "store/os/Win32Handle.h"
#include "store/os/Win32Text.h"

#include <windows.h>

#include <string_view>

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

namespace {

// The prefix of the paths that GetFinalPathNameByHandleW gives, and of a UNC
// path among them.
constexpr std::wstring_view kFinalPrefix = L"\\\\?\\";
constexpr std::wstring_view kFinalUncPrefix = L"\\\\?\\UNC\\";

// Whether two names are one as Windows matches names: letter case aside.
bool sameName(std::wstring_view a, std::wstring_view b) noexcept
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE)
           == CSTR_EQUAL;
}

// Where the file that `file` opened lies, with every link on the way
// followed and every name long, in the \\?\ form; nothing where the system
// cannot tell (GetLastError says why).
std::optional<std::wstring> finalPathOfHandle(HANDLE file)
{
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD size = GetFinalPathNameByHandleW(file, nullptr, 0, flags);
    if (size == 0)
        return std::nullopt;
    std::wstring result(size, L'\0');
    size = GetFinalPathNameByHandleW(file, result.data(), size, flags);
    if (size == 0 || size >= result.size())
        return std::nullopt;
    result.resize(size);
    return result;
}

// `path` made whole as the final path would spell it where nothing on the
// way leads elsewhere: from the root, in the \\?\ form. No call reaches the
// file system.
std::wstring wholePathOf(const std::wstring &path)
{
    if (path.starts_with(kFinalPrefix))
        return path;
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring whole(size, L'\0');
    const DWORD length =
        size == 0 ? 0 : GetFullPathNameW(path.c_str(), size, whole.data(), nullptr);
    if (length == 0 || length >= size)
        return path;
    whole.resize(length);
    if (whole.starts_with(L"\\\\"))
        return std::wstring(kFinalUncPrefix) + whole.substr(2);
    return std::wstring(kFinalPrefix) + whole;
}

// Whether the plain file that `file` opened by `path` lies elsewhere than
// that path says: the path leads to another name. Windows shows such a link
// as a reparse point, but the host's symbolic links under Wine are plain
// files to every call, their target's final path alone telling them. A short
// name or other letters on the way, a folder on the way that is a link
// itself, the drive's form: none makes a plain file another's. Where the
// system cannot tell, the file is what it shows, as before.
bool leadsElsewhere(const std::wstring &path, HANDLE file)
{
    const std::optional<std::wstring> final = finalPathOfHandle(file);
    // Nearly every note: its path is its final one.
    if (!final || sameName(*final, wholePathOf(path)))
        return false;
    // Else its final path is its folder's, and its own long name after it.
    const std::wstring folderPath = folderOf(path);
    Win32Handle folder(CreateFileW(folderPath.empty() ? L"." : folderPath.c_str(),
                                   FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::optional<std::wstring> expected;
    if (folder)
        expected = finalPathOfHandle(folder.get());
    if (!expected)
        return false;
    std::wstring name = path.substr(folderPath.size());
    const std::wstring_view finalName = std::wstring_view(*final).substr(final->rfind(L'\\') + 1);
    if (!sameName(finalName, name)) {
        WIN32_FIND_DATAW entry;
        const HANDLE find = FindFirstFileW(path.c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE)
            return false;
        FindClose(find);
        name = entry.cFileName;
    }
    if (!expected->ends_with(L'\\'))
        *expected += L'\\';
    return !sameName(*final, *expected + name);
}

} // namespace

bool leadsElsewhere(const std::wstring &path, DWORD attributes, HANDLE opened) noexcept
{
    if (attributes == INVALID_FILE_ATTRIBUTES
        || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    try {
        Win32Handle own;
        if (opened == INVALID_HANDLE_VALUE) {
            own.reset(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            if (!own)
                return false;
            opened = own.get();
        }
        return leadsElsewhere(path, opened);
    } catch (...) {
        return false;
    }
}

bool isLinkEntry(const std::wstring &path, DWORD attributes, HANDLE opened) noexcept
{
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return leadsElsewhere(path, attributes, opened);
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
    std::optional<std::wstring> final = finalPathOfHandle(file.get());
    if (!final)
        throwLastError();
    return std::move(*final);
}

} // namespace store::os
