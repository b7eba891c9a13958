#include "forms/ErrorReport.h"

#include "forms/MessageBox.h"

#include <cstdio>
#include <cstdlib>

namespace forms {

std::string errorReportText(const std::string &message)
{
    std::string text = message;
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text
           + "\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
             "Press Abort to kill the program.";
}

void showErrorReport(const std::string &message)
{
    const TModalResult answer = Internal::runMessageBox(
        Internal::applicationCaption(), QMessageBox::Critical, errorReportText(message),
        {{QStringLiteral("&OK"), mrOk}, {QStringLiteral("Abort"), mrAbort}}, 0, 0);
    if (answer == mrAbort) {
        // Ending here, deep inside whatever handler failed, is the point: no
        // further event, no close handler, no destructor of a half-changed state.
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

} // namespace forms
