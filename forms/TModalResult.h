#pragma once

namespace forms {

// How a modal window or a message dialog was left. The numbers are the classic
// ones, so they read the same in a debugger as in older code.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

} // namespace forms
