#include "forms/MessageBox.h"

#include "forms/Ending.h"
#include "forms/TApplication.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>

namespace forms::Internal {

QString dialogText(const std::string &text)
{
    QString result = QString::fromUtf8(text.data(), qsizetype(text.size()));
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QString applicationCaption()
{
    return QString::fromStdString(Application ? Application->Title : std::string());
}

TModalResult runMessageBox(const QString &caption, QMessageBox::Icon icon, const std::string &text,
                           const std::vector<MessageBoxButton> &buttons, int defaultIndex,
                           int escapeIndex)
{
    const TModalResult escapeResult =
        escapeIndex >= 0 ? buttons.at(std::size_t(escapeIndex)).result : mrCancel;
    if (const Ending *ending = Ending::current(); ending && ending->unattended())
        return escapeResult;

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setIcon(icon);
    // Messages carry note titles, which may hold anything, so never rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(dialogText(text));

    // One role for all buttons: each desktop's button order sorts by role, and
    // these dialogs must show their buttons in the same order everywhere.
    std::vector<QPushButton *> added;
    for (const MessageBoxButton &button : buttons)
        added.push_back(box.addButton(button.caption, QMessageBox::ActionRole));
    if (defaultIndex >= 0)
        box.setDefaultButton(added.at(std::size_t(defaultIndex)));
    if (escapeIndex >= 0)
        box.setEscapeButton(added.at(std::size_t(escapeIndex)));

    // Run as exec() runs it, but in a loop of our own that the ending can leave.
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, [&loop] { loop.exit(0); });
    const LoopGuard running(loop);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    loop.exec(QEventLoop::DialogExec);

    for (std::size_t i = 0; i < added.size(); ++i) {
        if (box.clickedButton() == added[i])
            return buttons[i].result;
    }
    // Left without a button: only when the application ends under it.
    return escapeResult;
}

} // namespace forms::Internal
