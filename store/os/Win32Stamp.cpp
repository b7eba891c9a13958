/*
 * Takes a file's stamp from its open handle rather than its path, so a rename meanwhile cannot
 * switch files.
 */
#include "store/os/Win32Stamp.h"

#include "store/os/Win32Handle.h"

namespace store::os {

namespace {

std::int64_t timeOf(const LARGE_INTEGER &time)
{
    return static_cast<std::int64_t>(time.QuadPart);
}

} // namespace

bool stampOf(HANDLE file, FileStamp &stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO times;
    // On failure `stamp` stays untouched, and readFile throws the last error.
    if (!GetFileInformationByHandle(file, &info)
        || !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
        return false;
    // Widened before the shift: a high half of 1 adds 4294967296 bytes.
    stamp = FileStamp{FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow},
                      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                      timeOf(times.LastWriteTime), timeOf(times.ChangeTime)};
    return true;
}

} // namespace store::os
