#include "store/os/Win32TempFile.h"

#include "store/os/Win32Errors.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

namespace store::os {

namespace {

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

} // namespace

TempFile::TempFile(const std::wstring &folder)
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

TempFile::~TempFile()
{
    handle_.close();
    if (!committed_ && !path_.empty())
        DeleteFileW(path_.c_str());
}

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

} // namespace store::os
