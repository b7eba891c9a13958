/*
 * Moves file bytes through Win32 calls and turns a failed call into a thrown store::EInOutError.
 * readWhole owns its handle, which closes on every way out; writeAll borrows the caller's and
 * leaves it open.
 */
#include "store/os/Win32Bytes.h"

#include "store/os/Win32Errors.h"
#include "store/os/Win32Handle.h"

#include <algorithm>
#include <memory>

namespace store::os {

void writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        // WriteFile counts in a DWORD, so the size is capped at 64 MiB before the cast: 150 MiB
        // goes out as 64, 64 and 22.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 26));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), wanted, &written, nullptr))
            throwLastError();
        if (written < wanted) // stored fewer bytes than asked: no room left
            throwWindowsError(ERROR_DISK_FULL);
        bytes.remove_prefix(written);
    }
}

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
        // The view points into the buffer that the next read overwrites, so the sink must copy
        // what it keeps.
        sink(std::string_view(buffer.get(), got));
    }
}

} // namespace store::os
