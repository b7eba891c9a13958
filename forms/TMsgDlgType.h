#pragma once

namespace forms {

// The kind of a message dialog: it picks the caption and the icon.
enum TMsgDlgType {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4,
};

} // namespace forms
