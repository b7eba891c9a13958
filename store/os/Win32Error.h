#pragma once

// Windows error numbers (GetLastError) to the codes of the run-time error table
// that store::EInOutError carries, as store/EInOutError.h describes. Windows
// builds only.
namespace store::os {

// The table's code for a Windows error: 2, 3 (also for 206, name too long),
// 4, 5 (also for 32, in use by another process), 8 (also for 14, out of
// memory), 15, 101 for every flavour of a full disk (39, 112, 223, 1295), the
// error plus 131 for 19 to 31, otherwise the error itself.
int runTimeErrorCode(unsigned long windowsError) noexcept;

// Throws store::EInOutError with the table's code for `windowsError`.
[[noreturn]] void throwWindowsError(unsigned long windowsError);

// The same for GetLastError() of the call that just failed.
[[noreturn]] void throwLastError();

} // namespace store::os
