#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// Answers the real dialogs and modal windows that the code under test opens.
// Arrange the answer first, then do what opens the window: when the window is
// shown and its event loop runs, the answer records what it saw and acts on it
// with real mouse and key events. Answers are used in the order they were
// arranged. A message box that opens with no answer waiting is dismissed with
// Escape and counted, so a test never hangs on a dialog it did not expect.
namespace support {

// Starts watching for dialogs; call it before anything can open one.
void watchDialogs();

// What a message box showed.
struct SeenDialog {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // captions with their "&", left to right
    QString defaultButton;
    QString escapeButton;
};

using DialogAction = std::function<void(QMessageBox *)>;

// A mouse click on the button with this caption (as given, with its "&").
DialogAction clickButton(const QString &caption);
// A key press on the dialog (Qt::Key_Escape, Qt::Key_Return, ...).
DialogAction pressKey(Qt::Key key);
// The close box: the close request the window system sends.
DialogAction closeBox();

// Answers the next message box with `action`; the result fills in when it opens.
std::shared_ptr<SeenDialog> answerNextDialog(DialogAction action);

// Runs `action` on the next window of class W that is shown (for modal windows
// of our own): it runs inside the window's modal loop.
template <class W>
void whenShown(std::function<void(W *)> action);

// Message boxes that opened with no answer waiting, by their text.
QStringList unexpectedDialogs();
void clearUnexpectedDialogs();

// Answers not used yet (a test that arranged more than it needed is wrong).
int pendingAnswers();
void clearPendingAnswers();

// For a test's cleanup: takes the answers left unused and the message boxes
// that opened unasked, clears both, and only then fails the test if there were
// any, so that what one test left behind never fails the tests after it.
void verifyNoDialogsLeft();

namespace Internal {
void whenShown(std::function<bool(QWidget *)> matches, std::function<void(QWidget *)> action);
}

template <class W>
void whenShown(std::function<void(W *)> action)
{
    Internal::whenShown([](QWidget *w) { return qobject_cast<W *>(w) != nullptr; },
                        [action](QWidget *w) { action(qobject_cast<W *>(w)); });
}

} // namespace support

// So that data-driven tests can take answers as a column.
Q_DECLARE_METATYPE(support::DialogAction)
