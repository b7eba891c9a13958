/*
 * Creates, reads, lists and deletes files for the tests through direct Win32 calls, with paths as
 * UTF-16 and conversions to and from the UTF-8 that the store takes. Writing and setting
 * attributes throw when they fail, while reading and listing return a value that a test can
 * compare. TempFolder builds on the recursive delete, which runs both before the folder is made
 * and when the object ends.
 */
#include "Win32Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace win32test {

std::wstring widen(const std::string &utf8)
{
    // UTF-16 never needs more units than UTF-8 has bytes, so one call suffices and the resize
    // trims the rest: "é" is two bytes but one unit.
    std::wstring result(utf8.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           result.data(), static_cast<int>(result.size()));
    result.resize(static_cast<std::size_t>(length));
    return result;
}

std::string narrow(const std::wstring &utf16)
{
    // One UTF-16 unit gives at most three UTF-8 bytes; a surrogate pair gives four for its two
    // units, within the six reserved.
    std::string result(utf16.size() * 3, '\0');
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), result.data(),
                            static_cast<int>(result.size()), nullptr, nullptr);
    result.resize(static_cast<std::size_t>(length));
    return result;
}

bool runsUnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring hostFolder(const std::wstring &name)
{
    const wchar_t *made = _wgetenv(L"ZIMREL_HOST_FOLDERS");
    if (made == nullptr)
        return std::wstring();
    // The variable's value is joined to the name as it stands, so it must end in a separator.
    std::wstring folder = std::wstring(made) + name + L"/Zimrel/";
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    return folder;
}

void writeBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + narrow(path));
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // Checked only after the handle is closed, so that the throw leaves no handle open.
    if (!ok || written != bytes.size())
        throw std::runtime_error("cannot write " + narrow(path));
}

std::string readBytes(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Any failure to open gives this text, whereas an empty file gives an empty string.
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD attributesOf(const std::wstring &path)
{
    // Where nothing stands at the path this is INVALID_FILE_ATTRIBUTES, which has every bit set,
    // so a test of a single flag would pass.
    return GetFileAttributesW(path.c_str());
}

void setAttributes(const std::wstring &path, DWORD attributes)
{
    if (!SetFileAttributesW(path.c_str(), attributes))
        throw std::runtime_error("cannot set the attributes of " + narrow(path));
}

std::vector<std::wstring> namesIn(const std::wstring &folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    // The pattern is appended directly, so `folder` must end in a backslash. The names come in the
    // file system's order; callers that need another order sort them.
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

namespace {

// `path` in the \\?\ form that reaches every name as it is: a test may make
// names that a plain path cannot reach (NUL.txt, a folder ending in a dot).
std::wstring literalPath(const std::wstring &path)
{
    // The prefix turns off path normalisation, so only a full drive path gets it: C:\a becomes
    // \\?\C:\a.
    const bool fromDrive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    return fromDrive ? L"\\\\?\\" + path : path;
}

void removeLiteral(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // A read-only file or folder refuses deletion, so the flag is cleared first; the kind is
    // judged from the attributes read before.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileW(path.c_str());
        return;
    }
    if (!link) { // never descend through a link: it may lead out of the test folder
        const std::wstring folder = path.back() == L'\\' ? path : path + L'\\';
        // The list is complete and its search handle closed before the first deletion.
        for (const std::wstring &name : namesIn(folder))
            removeLiteral(folder + name);
    }
    // Removes only an empty folder, hence the children first; for a link it removes the link and
    // not its target.
    RemoveDirectoryW(path.c_str());
}

} // namespace

void removeTree(const std::wstring &path)
{
    removeLiteral(literalPath(path));
}

TempFolder::TempFolder()
{
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::wstring(temp) + L"zimrel-" + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(counter++) + L"\\";
    // An earlier process with the same id may have left this folder behind, and CreateDirectoryW
    // fails on an existing name.
    removeTree(path_);
    if (!CreateDirectoryW(path_.c_str(), nullptr))
        throw std::runtime_error("cannot create " + narrow(path_));
}

TempFolder::~TempFolder()
{
    removeTree(path_);
}

ScopedVariable::ScopedVariable(const wchar_t *name, const wchar_t *value) : name_(name)
{
    std::vector<wchar_t> buffer(32768); // the longest value Windows allows
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), 32768);
    hadValue_ = length > 0 && length < 32768;
    if (hadValue_)
        oldValue_.assign(buffer.data(), length);
    SetEnvironmentVariableW(name, value);
}

ScopedVariable::~ScopedVariable()
{
    // A null value removes the variable.
    SetEnvironmentVariableW(name_.c_str(), hadValue_ ? oldValue_.c_str() : nullptr);
}

} // namespace win32test
