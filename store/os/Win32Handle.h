#pragma once

#include <windows.h>

// Owns a handle from CreateFileW and closes it, so that every way out of an
// operation, exceptions included, closes the file first. Windows builds only.
namespace store::os {

// The sharing of an open that stands in no other program's way: the file may
// be read, written, renamed and deleted meanwhile.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Win32Handle {
public:
    explicit Win32Handle(HANDLE handle = INVALID_HANDLE_VALUE) noexcept : handle_(handle) {}
    ~Win32Handle() { close(); }
    Win32Handle(const Win32Handle &) = delete;
    Win32Handle &operator=(const Win32Handle &) = delete;

    explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const noexcept { return handle_; }

    // Closes now; false (GetLastError says why) when closing failed, which for
    // a written file can mean that buffered bytes did not reach the disk.
    bool close() noexcept
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            return true;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

    // Hands the handle over: it is no longer closed here.
    HANDLE release() noexcept
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

    void reset(HANDLE handle) noexcept
    {
        close();
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

} // namespace store::os
