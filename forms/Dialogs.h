#pragma once

#include "forms/TModalResult.h"
#include "forms/TMsgDlgBtn.h"
#include "forms/TMsgDlgType.h"

#include <initializer_list>
#include <string>

namespace forms {

// A modal question: caption and icon follow `type` ("Confirmation" with a question
// mark, "Information" with the information sign, ...), the buttons stand in the
// order given, the first is the default, and Escape and the close box answer
// Cancel when the set has it. Returns the chosen button's result.
TModalResult MessageDlg(const std::string &message, TMsgDlgType type,
                        std::initializer_list<TMsgDlgBtn> buttons);
// The same with `defaultButton`, one of `buttons`, as the default: the one that
// Enter presses. Escape and the close box still answer Cancel.
TModalResult MessageDlg(const std::string &message, TMsgDlgType type,
                        std::initializer_list<TMsgDlgBtn> buttons, TMsgDlgBtn defaultButton);

// A modal message with the application title as caption, no icon and one
// "&OK" button, which Escape and the close box press too.
void ShowMessage(const std::string &message);

} // namespace forms
