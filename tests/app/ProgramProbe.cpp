// Linked into a copy of the real program (project1) for tests that need the
// whole process: it reports what the start-up built and then plays the user
// as the environment variable ZIMREL_PROBE says, on stdout, line by line.
//   close     closes the main window with its close box
//   exit-yes  chooses Bestand > Afsluiten and answers the question with Yes
//   abort     makes a handler fail and answers the error report with Abort
//   sigint    types into the note "Boodschappen" and raises SIGINT, as Ctrl+C in
//             the terminal does
//   sigterm-burst  types into that note and raises SIGTERM three times, and
//             once more as each window goes at the end

#include "DialogAnswers.h"
#include "MenuChoice.h"
#include "StartedProgram.h"

#include "app/unit1.h"
#include "app/unit3.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void reportStartUp()
{
    QStringList forms;
    for (int i = 0; i < forms::Application->FormCount(); ++i)
        forms << forms::Application->Forms(i)->metaObject()->className();
    say("forms: " + forms.join(' '));
    say("main: " + QString(forms::Application->MainForm()->metaObject()->className()));
    int shown = 0;
    for (int i = 0; i < forms::Application->FormCount(); ++i)
        shown += forms::Application->Forms(i) != unit1::Form1
                 && forms::Application->Forms(i)->isVisible();
    say("other windows shown: " + QString::number(shown));
    say("title: " + QString::fromStdString(forms::Application->Title));
    say("items: " + support::listed().join('|'));
    say("selected: " + QString::number(unit1::Form1->ListBox1->ItemIndex()));
    say("dialogs: " + QString::number(support::unexpectedDialogs().size()));
}

void reportAndAnswer(const QString &button)
{
    support::answerNextDialog([button](QMessageBox *box) {
        say("dialog: " + box->windowTitle() + " | " + box->text());
        support::clickButton(button)(box);
    });
}

#ifdef Q_OS_UNIX
// Clicks the note's title in the list and types in front of its text (before
// an end signal, which Windows has not).
void changeNote(const QString &title)
{
    using unit1::Form1;
    const int row = int(support::listed().indexOf(title));
    QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {},
                      Form1->ListBox1->ItemRect(row).center());
    unit3::Form3->Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClicks(unit3::Form3->Memo1, "brood ");
}
#endif

void play(const QByteArray &scenario)
{
    using unit1::Form1;
    Form1->OnClose = [](QObject *, forms::TCloseAction &) { say("main close handler"); };
    if (scenario == "close") {
        Form1->close();
    } else if (scenario == "exit-yes") {
        reportAndAnswer("&Yes");
        support::chooseMenuEntry(Form1->MainMenu1, Form1->MenuItem1, Form1->MenuItem2);
        say("handler returned");
    } else if (scenario == "abort") {
        reportAndAnswer("Abort");
        forms::runGuarded([] { throw std::runtime_error("Kapot"); });
        say("went on after the report");
#ifdef Q_OS_UNIX
    } else if (scenario == "sigint") {
        changeNote("Boodschappen");
        ::raise(SIGINT);
    } else if (scenario == "sigterm-burst") {
        changeNote("Boodschappen");
        for (int i = 0; i < forms::Application->FormCount(); ++i)
            QObject::connect(forms::Application->Forms(i), &QObject::destroyed,
                             [] { ::raise(SIGTERM); });
        for (int i = 0; i < 3; ++i)
            ::raise(SIGTERM);
#endif
    }
}

class Probe : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!shown_ && event->type() == QEvent::Show && unit1::Form1 && watched == unit1::Form1) {
            shown_ = true;
            reportStartUp();
            QMetaObject::invokeMethod(
                this, [] { play(qgetenv("ZIMREL_PROBE")); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool shown_ = false;
};

void install()
{
    support::watchDialogs();
    qApp->installEventFilter(new Probe);
    std::atexit([] { say("process ends normally"); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
