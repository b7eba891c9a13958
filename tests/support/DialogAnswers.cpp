/*
 * An event filter on the whole application sees windows being shown and pairs each with the first
 * waiting entry whose predicate accepts it. The public functions queue entries, or read and clear
 * the two lists of the one shared Watcher. Actions on a window are posted to it rather than run
 * inside the Show event, so they happen later, when events are processed. A message box that no
 * entry accepts has its text recorded and is sent Escape.
 */
#include "DialogAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <deque>

namespace support {
namespace {

struct Pending {
    std::function<bool(QWidget *)> matches;
    std::function<void(QWidget *)> action;
};

class Watcher : public QObject {
public:
    // Needs the QApplication to exist, so the first call to watcher() must come after it is made.
    Watcher() { qApp->installEventFilter(this); }

    std::deque<Pending> pending;
    QStringList unexpected;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees events of objects that are no widgets too; this check is what makes the
        // cast below valid.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow())
            return false;
        // Takes the first match, not simply the front: with a window entry queued before a message
        // box entry, a message box uses the second and leaves the first waiting.
        auto found = std::find_if(pending.begin(), pending.end(),
                                  [widget](const Pending &p) { return p.matches(widget); });
        if (found != pending.end()) {
            // Copied because erase destroys the entry, and erased at once so that another window
            // shown before the queued call runs takes the next entry.
            auto action = found->action;
            pending.erase(found);
            // Queued: it runs once the window's own event loop runs.
            QMetaObject::invokeMethod(
                widget, [widget, action] { action(widget); }, Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            unexpected.append(box->text());
            QMetaObject::invokeMethod(
                box, [box] { QTest::keyClick(box, Qt::Key_Escape); }, Qt::QueuedConnection);
        }
        // False lets the Show event go on to the window itself.
        return false;
    }
};

Watcher &watcher()
{
    static Watcher *instance = new Watcher; // lives as long as the Qt application
    return *instance;
}

QList<QAbstractButton *> buttonsLeftToRight(QMessageBox *box)
{
    QList<QAbstractButton *> buttons = box->buttons();
    // Sorted by screen position, because buttons() does not promise the order in which the style
    // lays them out.
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    return buttons;
}

} // namespace

void watchDialogs()
{
    watcher();
}

DialogAction clickButton(const QString &caption)
{
    return [caption](QMessageBox *box) {
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        qWarning("No button \"%s\" in the dialog; pressing Escape", qPrintable(caption));
        QTest::keyClick(box, Qt::Key_Escape);
    };
}

DialogAction pressKey(Qt::Key key)
{
    return [key](QMessageBox *box) { QTest::keyClick(box, key); };
}

DialogAction closeBox()
{
    return [](QMessageBox *box) { box->close(); };
}

std::shared_ptr<SeenDialog> answerNextDialog(DialogAction action)
{
    auto seen = std::make_shared<SeenDialog>();
    Internal::whenShown([](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; },
                        [seen, action](QWidget *w) {
                            auto *box = qobject_cast<QMessageBox *>(w);
                            // Everything is recorded before the action runs, since the action may
                            // close the box.
                            seen->seen = true;
                            seen->title = box->windowTitle();
                            seen->text = box->text();
                            seen->icon = box->icon();
                            for (QAbstractButton *button : buttonsLeftToRight(box))
                                seen->buttons.append(button->text());
                            if (box->defaultButton())
                                seen->defaultButton = box->defaultButton()->text();
                            if (box->escapeButton())
                                seen->escapeButton = box->escapeButton()->text();
                            action(box);
                        });
    return seen;
}

QStringList unexpectedDialogs()
{
    return watcher().unexpected;
}

void clearUnexpectedDialogs()
{
    watcher().unexpected.clear();
}

int pendingAnswers()
{
    return int(watcher().pending.size());
}

void clearPendingAnswers()
{
    watcher().pending.clear();
}

void verifyNoDialogsLeft()
{
    // Both lists are copied and emptied first, because a failing QCOMPARE returns from this
    // function at once.
    const int pending = pendingAnswers();
    const QStringList unexpected = unexpectedDialogs();
    clearPendingAnswers();
    clearUnexpectedDialogs();
    QCOMPARE(pending, 0);
    QCOMPARE(unexpected, QStringList());
}

namespace Internal {

void whenShown(std::function<bool(QWidget *)> matches, std::function<void(QWidget *)> action)
{
    watcher().pending.push_back({std::move(matches), std::move(action)});
}

} // namespace Internal
} // namespace support
