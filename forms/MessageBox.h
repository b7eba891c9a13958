#pragma once

#include "forms/TModalResult.h"

#include <QMessageBox>
#include <QString>

#include <string>
#include <vector>

namespace forms::Internal {

struct MessageBoxButton {
    QString caption; // with its access key marked by "&"
    TModalResult result;
};

// Shows a modal message box and returns the result of the button chosen. The
// buttons stand in the given order on every desktop; `defaultIndex` is pressed by
// Enter, `escapeIndex` by Escape and by the close box. Unattended (see Ending) it
// shows none and returns what Escape would, and the end closes an open one with
// that answer.
TModalResult runMessageBox(const QString &caption, QMessageBox::Icon icon, const std::string &text,
                           const std::vector<MessageBoxButton> &buttons, int defaultIndex,
                           int escapeIndex);

// The caption of plain messages and of the error report: the application's title.
QString applicationCaption();

// Text as a dialog shows it: UTF-8 made a QString with every CR LF and CR made a
// line break of Qt's own.
QString dialogText(const std::string &text);

} // namespace forms::Internal
