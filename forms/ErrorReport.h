#pragma once

#include <string>

namespace forms {

// The text of the error report for an error's message: the message with a "."
// added unless it is empty or ends in one, then the two lines that explain the
// buttons, all with CR LF line breaks.
std::string errorReportText(const std::string &message);

// Shows the error report: a modal dialog with the application title as caption,
// the error icon and the buttons "&OK" (default; also Escape and the close box)
// and "Abort". OK returns; Abort ends the process at once with exit code 0,
// running no close handler and processing no further event.
void showErrorReport(const std::string &message);

} // namespace forms
