#pragma once

#include "store/os/ErrorTable.h"

// Windows errors (GetLastError) raised as store::EInOutError, with the code of
// the run-time error table that runTimeErrorCode gives each. Windows builds only.
namespace store::os {

// Throws store::EInOutError with the table's code for `windowsError`.
[[noreturn]] void throwWindowsError(unsigned long windowsError);

// The same for GetLastError() of the call that just failed.
[[noreturn]] void throwLastError();

} // namespace store::os
