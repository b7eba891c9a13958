/*
 * Turns a question's type and button set into the caption, icon, labels and results that
 * runMessageBox takes, and hands back its answer. Both MessageDlg forms check their buttons first,
 * then meet in askWith; ShowMessage goes to runMessageBox directly. Buttons are passed on by
 * position, so the default and the Escape button are indexes into the list.
 */
#include "forms/Dialogs.h"

#include "forms/MessageBox.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace forms {
namespace {

// The dialogs' own texts stay English on every desktop: the application's
// messages are its own, the dialogs' frame is the platform's.
QString captionFor(TMsgDlgType type)
{
    switch (type) {
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirmation");
    }
    // Reached only by a value without a case; with no default label, compilers can warn about a
    // missing enumerator.
    throw std::invalid_argument("MessageDlg: unknown type");
}

QMessageBox::Icon iconFor(TMsgDlgType type)
{
    switch (type) {
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    }
    throw std::invalid_argument("MessageDlg: unknown type");
}

Internal::MessageBoxButton buttonFor(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes:
        return {QStringLiteral("&Yes"), mrYes};
    case mbCancel:
        return {QStringLiteral("Cancel"), mrCancel};
    }
    throw std::invalid_argument("MessageDlg: unknown button");
}

// Gives the first match, or -1 when absent: an error for a default button, but passed on as it is
// for Cancel.
int indexOf(const std::vector<TMsgDlgBtn> &buttons, TMsgDlgBtn button)
{
    auto found = std::find(buttons.begin(), buttons.end(), button);
    return found != buttons.end() ? int(found - buttons.begin()) : -1;
}

TModalResult askWith(const std::string &message, TMsgDlgType type,
                     const std::vector<TMsgDlgBtn> &buttons, int defaultIndex)
{
    // Keeps the order of `buttons`, so an index into one list fits the other: {mbYes, mbCancel}
    // with mbCancel as default gives 1 for both default and Escape.
    std::vector<Internal::MessageBoxButton> shown;
    for (TMsgDlgBtn button : buttons)
        shown.push_back(buttonFor(button));
    return Internal::runMessageBox(captionFor(type), iconFor(type), message, shown, defaultIndex,
                                   indexOf(buttons, mbCancel));
}

} // namespace

TModalResult MessageDlg(const std::string &message, TMsgDlgType type,
                        std::initializer_list<TMsgDlgBtn> buttons)
{
    // Default index 0 needs at least one button.
    if (buttons.size() == 0)
        throw std::invalid_argument("MessageDlg: no buttons");
    return askWith(message, type, buttons, 0);
}

TModalResult MessageDlg(const std::string &message, TMsgDlgType type,
                        std::initializer_list<TMsgDlgBtn> buttons, TMsgDlgBtn defaultButton)
{
    const std::vector<TMsgDlgBtn> chosen(buttons);
    const int defaultIndex = indexOf(chosen, defaultButton);
    if (defaultIndex < 0)
        throw std::invalid_argument("MessageDlg: the default is not one of the buttons");
    return askWith(message, type, chosen, defaultIndex);
}

void ShowMessage(const std::string &message)
{
    // The two zeros make the single button both default and Escape's answer.
    Internal::runMessageBox(Internal::applicationCaption(), QMessageBox::NoIcon, message,
                            {{QStringLiteral("&OK"), mrOk}}, 0, 0);
}

} // namespace forms
