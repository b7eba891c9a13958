#include "forms/Dialogs.h"

#include "forms/MessageBox.h"
#include "forms/TApplication.h"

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
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirmation");
    case mtCustom:
        break;
    }
    return QString::fromStdString(Application ? Application->Title : std::string());
}

QMessageBox::Icon iconFor(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

Internal::MessageBoxButton buttonFor(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes:
        return {QStringLiteral("&Yes"), mrYes};
    case mbNo:
        return {QStringLiteral("&No"), mrNo};
    case mbOK:
        return {QStringLiteral("&OK"), mrOk};
    case mbCancel:
        return {QStringLiteral("Cancel"), mrCancel};
    case mbAbort:
        return {QStringLiteral("Abort"), mrAbort};
    case mbRetry:
        return {QStringLiteral("&Retry"), mrRetry};
    case mbIgnore:
        return {QStringLiteral("&Ignore"), mrIgnore};
    }
    throw std::invalid_argument("MessageDlg: unknown button");
}

int escapeIndexOf(const std::vector<TMsgDlgBtn> &buttons)
{
    for (TMsgDlgBtn wanted : {mbCancel, mbNo, mbOK, mbAbort}) {
        auto found = std::find(buttons.begin(), buttons.end(), wanted);
        if (found != buttons.end())
            return int(found - buttons.begin());
    }
    return -1;
}

} // namespace

TModalResult MessageDlg(const std::string &message, TMsgDlgType type,
                        std::initializer_list<TMsgDlgBtn> buttons, long helpContext)
{
    (void)helpContext;
    const std::vector<TMsgDlgBtn> chosen(buttons);
    if (chosen.empty())
        throw std::invalid_argument("MessageDlg: no buttons");
    std::vector<Internal::MessageBoxButton> shown;
    for (TMsgDlgBtn button : chosen)
        shown.push_back(buttonFor(button));
    return Internal::RunMessageBox(captionFor(type), iconFor(type), message, shown, 0,
                                   escapeIndexOf(chosen));
}

void ShowMessage(const std::string &message)
{
    Internal::RunMessageBox(captionFor(mtCustom), QMessageBox::NoIcon, message,
                            {{QStringLiteral("&OK"), mrOk}}, 0, 0);
}

} // namespace forms
