#pragma once

namespace forms {

// The kind of a message dialog: it picks the caption and the icon.
enum TMsgDlgType {
    mtInformation = 2,
    mtConfirmation = 3,
};

} // namespace forms
