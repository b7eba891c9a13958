#pragma once

namespace forms {

// A button of a message dialog.
enum TMsgDlgBtn {
    mbYes = 0,
    mbCancel = 3,
};

} // namespace forms
