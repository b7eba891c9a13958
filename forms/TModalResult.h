#pragma once

namespace forms {

// How a modal window or a message dialog was left. The numbers are the classic
// ones, so they read the same in a debugger as in older code.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrYes = 6,
};

} // namespace forms
