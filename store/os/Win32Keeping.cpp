#include "store/os/Win32Keeping.h"

#include "store/os/Win32Bytes.h"
#include "store/os/Win32Errors.h"
#include "store/os/Win32Paths.h"
#include "store/os/Win32Stamp.h"
#include "store/os/Win32Text.h"

#include <windows.h>

#include <optional>

namespace store::os {

namespace {

// Whether the file at `path` is the version the guard's caller loaded. A link
// or a folder never is.
bool isLoadedVersion(const std::wstring &path, bool movedSince, const Guard &guard)
{
    FileStamp stamp;
    DWORD attributes = 0;
    if (!stampAt(path, stamp, attributes))
        throwLastError();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || isLinkEntry(path, attributes))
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

} // namespace

int settleAside(const std::wstring &aside, const std::wstring &folder, const Guard &guard)
{
    if (isLoadedVersion(aside, true, guard)) {
        DeleteFileW(aside.c_str());
        return 0;
    }
    return keepUnder(folder, aside, guard, true);
}

} // namespace store::os
