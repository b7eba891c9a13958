// Showing, closing, modal windows and the end of the application.

#include "DialogAnswers.h"

#include "forms/Dialogs.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"
#include "forms/TButton.h"
#include "forms/TForm.h"
#include "forms/TMemo.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

using namespace forms;

namespace {

// A window as a window class makes one, with a button whose click handler the
// test sets.
class ProbeForm : public TForm {
    Q_OBJECT

public:
    ProbeForm()
    {
        setCentralWidget(new QWidget);
        Button1 = new TButton(centralWidget());
        Button1->setGeometry(8, 8, 100, 32);
        Button1->setText("Knop");
        Memo1 = new TMemo(centralWidget());
        Memo1->setGeometry(8, 48, 300, 140);
        resize(320, 200);
        Loaded();
        connectGuarded(Button1, &TButton::clicked, this, &ProbeForm::Button1Click);
    }

    void Button1Click(QObject *) { onButton(); }

    bool canEnd() override
    {
        onCanEnd();
        return mayEnd;
    }

    TButton *Button1;
    TMemo *Memo1;
    std::function<void()> onButton = [] {};
    std::function<void()> onCanEnd = [] {};
    bool mayEnd = true;
};

} // namespace

class FormTest : public QObject {
    Q_OBJECT

    int argc_ = 0;
    std::unique_ptr<TApplication> application_;
    ProbeForm *Main = nullptr;
    ProbeForm *Second = nullptr;
    QStringList events_;

    void recordCloses(ProbeForm *form, const QString &name)
    {
        form->OnClose = [this, name](QObject *, TCloseAction &action) {
            events_ << QString("%1 closes with %2").arg(name).arg(int(action));
        };
    }

    // Runs the application until it ends. Should the end under test never come,
    // the application is ended after a while all the same (`letGo` first lets
    // go of what holds it), so that the case fails instead of hanging: the
    // answer is whether that was needed.
    bool runNeedingRescue(const std::function<void()> &letGo = [] {})
    {
        bool rescued = false;
        QTimer rescue;
        rescue.setSingleShot(true);
        connect(&rescue, &QTimer::timeout, Main, [this, &rescued, letGo] {
            rescued = true;
            letGo();
            Main->mayEnd = Second->mayEnd = true;
            Main->onCanEnd = Second->onCanEnd = [] {};
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            Application->Terminate();
        });
        rescue.start(10000);
        Application->Run();
        return rescued;
    }

private slots:
    void initTestCase() { support::watchDialogs(); }

    void init()
    {
        application_ = std::make_unique<TApplication>(argc_, nullptr);
        Application->Initialize("tst_form", ""); // a test program: no desktop entry
        Application->CreateForm(Main);
        Application->CreateForm(Second);
        recordCloses(Main, "main");
        recordCloses(Second, "second");
        events_.clear();
        support::clearUnexpectedDialogs();
    }

    void cleanup()
    {
        application_.reset();
        support::verifyNoDialogsLeft();
        QVERIFY(!Main && !Second);
    }

    void firstFormIsMainAndAllStartHidden()
    {
        QCOMPARE(Application->MainForm(), Main);
        QVERIFY(!Main->isVisible() && !Second->isVisible());
    }

    void closeOnHiddenWindowRunsItsCloseHandler()
    {
        Second->Close();
        QCOMPARE(events_, QStringList({"second closes with 1"}));
        QVERIFY(!Second->isVisible());
    }

    void closeBoxHidesSecondaryWindow()
    {
        Second->Show();
        QVERIFY(Second->isVisible());
        Second->close();
        QCOMPARE(events_, QStringList({"second closes with 1"}));
        QVERIFY(!Second->isVisible());
        QVERIFY(!Application->Terminated());
    }

    void closeHandlerCanKeepTheWindowOpen()
    {
        Second->OnClose = [](QObject *, TCloseAction &action) { action = caNone; };
        Second->Show();
        Second->close();
        QVERIFY(Second->isVisible());
    }

    void showOnVisibleWindowOnlyBringsItToFront()
    {
        int shows = 0;
        Second->OnShow = [&shows](QObject *) { ++shows; };
        Second->Show();
        Second->Show();
        QCOMPARE(shows, 1);
        QVERIFY(Second->isVisible());
    }

    void centredEachTimeItIsShown()
    {
        const QRect area = Second->screen()->availableGeometry();
        Second->Show();
        QCOMPARE(Second->frameGeometry().center(), area.center());
        Second->move(area.topLeft());
        Second->Close();
        Second->Show();
        QCOMPARE(Second->frameGeometry().center(), area.center());
    }

    // A window larger than the screen's free area starts with its top left
    // corner, and so its title bar, on it; along a side where it fits it is
    // still centred.
    void tooLargeWindowStartsOnTheScreen_data()
    {
        QTest::addColumn<int>("wider");
        QTest::addColumn<int>("taller");
        QTest::newRow("too tall") << -100 << 100;
        QTest::newRow("too wide") << 100 << -100;
        QTest::newRow("too wide and too tall") << 100 << 100;
    }

    void tooLargeWindowStartsOnTheScreen()
    {
        QFETCH(int, wider);
        QFETCH(int, taller);
        const QRect area = Second->screen()->availableGeometry();
        Second->resize(area.width() + wider, area.height() + taller);
        Second->Show();
        const QRect frame = Second->frameGeometry();
        QCOMPARE(frame.size(), Second->frameSize());
        if (wider > 0)
            QCOMPARE(frame.left(), area.left());
        else
            QCOMPARE(frame.center().x(), area.center().x());
        if (taller > 0)
            QCOMPARE(frame.top(), area.top());
        else
            QCOMPARE(frame.center().y(), area.center().y());
    }

    void mainWindowCloseEndsTheApplicationWithoutOtherHandlers()
    {
        Second->Show();
        QMetaObject::invokeMethod(
            Main, [this] { Main->close(); }, Qt::QueuedConnection);
        Application->Run(); // returns only when the application ends
        QVERIFY(Application->Terminated());
        QCOMPARE(events_, QStringList({"main closes with 2"}));
        QVERIFY(Second->isVisible()); // no closing of its own: it goes at the end
    }

    void endDestroysWindowsInReverseOrderWithoutCloseHandlers()
    {
        Main->Show();
        Second->Show();
        connect(Main, &QObject::destroyed, this, [this] { events_ << "main destroyed"; });
        connect(Second, &QObject::destroyed, this, [this] { events_ << "second destroyed"; });
        application_.reset();
        QCOMPARE(events_, QStringList({"second destroyed", "main destroyed"}));
        QVERIFY(!Main && !Second);
    }

    void windowThatCannotEndKeepsTheApplicationRunning()
    {
        Second->mayEnd = false;
        Main->Show();
        Main->close();
        QVERIFY(!Application->Terminated());
        QVERIFY(Main->isVisible());
        Second->mayEnd = true;
        Application->Terminate();
        QVERIFY(Application->Terminated());
    }

    void modalCloseBoxReturnsCancelAfterOneCloseHandler()
    {
        Main->Show();
        support::whenShown<ProbeForm>([this](ProbeForm *form) {
            events_ << QString("modal, main blocked: %1")
                           .arg(QApplication::activeModalWidget() == form);
            form->close();
        });
        const TModalResult result = Second->ShowModal();
        QCOMPARE(int(result), int(mrCancel));
        QCOMPARE(events_, QStringList({"modal, main blocked: 1", "second closes with 1"}));
        QVERIFY(!Second->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Close inside a handler of the modal window: the handler runs to its end,
    // then the modal loop runs the close handler and hides the window.
    void closeInModalHandlerWaitsForTheHandler()
    {
        Second->onButton = [this] {
            events_ << "handler starts";
            Second->Close();
            events_ << QString("handler ends, still shown: %1").arg(Second->isVisible());
        };
        support::whenShown<ProbeForm>(
            [](ProbeForm *form) { QTest::mouseClick(form->Button1, Qt::LeftButton); });
        QCOMPARE(int(Second->ShowModal()), int(mrCancel));
        QCOMPARE(events_, QStringList({"handler starts", "handler ends, still shown: 1",
                                       "second closes with 1"}));
    }

    void terminateClosesARunningModalWindowThroughItsLoop()
    {
        Main->Show();
        support::whenShown<ProbeForm>([](ProbeForm *) { Application->Terminate(); });
        QCOMPARE(int(Second->ShowModal()), int(mrCancel));
        QVERIFY(Application->Terminated());
        QCOMPARE(events_, QStringList({"second closes with 1"}));
        QVERIFY(!Second->isVisible());
    }

    // SIGTERM and SIGHUP end the application through its event loop: each
    // window keeps its work first, without a dialog waiting for anyone, and
    // the application ends even when a window could not keep it.
    void endSignalEndsTheApplication_data()
    {
#ifdef Q_OS_UNIX
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("mayEnd");
        QTest::newRow("SIGTERM") << SIGTERM << true;
        QTest::newRow("SIGHUP") << SIGHUP << true;
        QTest::newRow("SIGTERM, a window that cannot end") << SIGTERM << false;
#endif
    }

    void endSignalEndsTheApplication()
    {
#ifndef Q_OS_UNIX
        QSKIP("Windows has no end signals: its session's end is the desktop session's");
#else
        QFETCH(int, signalNumber);
        QFETCH(bool, mayEnd);
        Second->mayEnd = mayEnd;
        Second->onCanEnd = [this] {
            events_ << "second keeps its work";
            ShowMessage("Opgeslagen");
            events_ << "message passed";
        };
        Main->Show();
        Second->Show();
        QMetaObject::invokeMethod(
            Main, [signalNumber] { ::raise(signalNumber); }, Qt::QueuedConnection);
        Application->Run(); // returns only when the application ends
        QVERIFY(Application->Terminated());
        // No close handler, and no dialog: cleanup fails on any that showed.
        QCOMPARE(events_, QStringList({"second keeps its work", "message passed"}));
#endif
    }

    // A signal that comes while a question and a modal window are open closes
    // the question as Escape would and the modal window through its loop.
    void endSignalClosesOpenDialogsAndModalWindows()
    {
#ifndef Q_OS_UNIX
        QSKIP("Windows has no end signals: its session's end is the desktop session's");
#else
        Main->Show();
        Second->onButton = [this] {
            const TModalResult answer = MessageDlg("Doorgaan?", mtConfirmation, {mbYes, mbCancel});
            events_ << QString("answer %1").arg(int(answer));
        };
        support::whenShown<ProbeForm>([](ProbeForm *form) {
            support::answerNextDialog([](QMessageBox *) { ::raise(SIGTERM); });
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        });
        QMetaObject::invokeMethod(
            Main, [this] { events_ << QString("modal result %1").arg(int(Second->ShowModal())); },
            Qt::QueuedConnection);
        Application->Run();
        QVERIFY(Application->Terminated());
        QCOMPARE(events_, QStringList({"answer 2", "second closes with 1", "modal result 2"}));
#endif
    }

    // Once the application ends, no question outlives it: one that is open then
    // (here the exit question, while the main window is closed from outside)
    // closes as Escape would, and its answer cannot stop the end.
    void theEndClosesAnOpenQuestion()
    {
        Main->Show();
        const auto later = [](QObject *context, const std::function<void()> &action) {
            QMetaObject::invokeMethod(context, action, Qt::QueuedConnection);
        };
        support::answerNextDialog([this, later](QMessageBox *box) {
            Main->Close();
            // The end's own step is queued now; a user's answer would come in
            // the round of events after the one that runs that step.
            later(box, [later, box] { later(box, [box] { support::clickButton("&Yes")(box); }); });
        });
        TModalResult answer = mrNone;
        Main->onButton = [&answer] {
            answer = MessageDlg("Afsluiten?", mtConfirmation, {mbYes, mbCancel});
        };
        QMetaObject::invokeMethod(
            Main, [this] { QTest::mouseClick(Main->Button1, Qt::LeftButton); },
            Qt::QueuedConnection);
        Application->Run();
        QVERIFY(Application->Terminated());
        QCOMPARE(int(answer), int(mrCancel));
    }

    // One end at a time: close requests that come while the windows are being
    // asked (here while a window asks whether to end after all) are dropped,
    // and the answer of that one question decides.
    void closeRequestsWhileAskingAreDropped_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Cancel") << "Cancel" << false;
        QTest::newRow("Yes") << "&Yes" << true;
    }

    void closeRequestsWhileAskingAreDropped()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ends);
        Main->Show();
        Second->onCanEnd = [this] {
            events_ << "second asks";
            Second->mayEnd =
                MessageDlg("Toch afsluiten?", mtConfirmation, {mbYes, mbCancel}) == mrYes;
        };
        // As a close request for the main window that a question blocks comes.
        support::answerNextDialog([this, answer](QMessageBox *box) {
            Main->Close();
            Main->Close();
            support::clickButton(answer)(box);
        });
        Main->close();
        QCOMPARE(events_, QStringList({"main closes with 2", "second asks", "main closes with 2",
                                       "main closes with 2"}));
        QCOMPARE(Application->Terminated(), ends);
    }

    // The platform's own request to quit (the session manager's last word on
    // X11, WM_ENDSESSION on Windows) ends the application as an end signal
    // does, whichever windows are open and in whatever order they came.
    void quitEventEndsTheApplication_data()
    {
        QTest::addColumn<QString>("open");
        QTest::newRow("main window") << "main";
        QTest::newRow("main window, then the other") << "main second";
        QTest::newRow("the other, then the main window") << "second main";
        QTest::newRow("a modal window") << "main modal";
        QTest::newRow("a question over a modal window") << "main modal question";
    }

    void quitEventEndsTheApplication()
    {
        QFETCH(QString, open);
        const QStringList opened = open.split(' ');
        Main->onCanEnd = [this] { events_ << "main keeps its work"; };
        Second->onCanEnd = [this] {
            events_ << "second keeps its work";
            ShowMessage("Opgeslagen");
        };
        const auto quit = [] {
            QEvent quitting(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quitting);
        };
        for (const QString &window : opened) {
            if (window == "main")
                Main->Show();
            else if (window == "second")
                Second->Show();
        }
        if (opened.contains("modal")) {
            Second->onButton = [] { MessageDlg("Doorgaan?", mtConfirmation, {mbYes, mbCancel}); };
            support::whenShown<ProbeForm>([quit, opened](ProbeForm *form) {
                if (!opened.contains("question")) {
                    quit();
                    return;
                }
                support::answerNextDialog([quit](QMessageBox *) { quit(); });
                QTest::mouseClick(form->Button1, Qt::LeftButton);
            });
            QMetaObject::invokeMethod(
                Main, [this] { Second->ShowModal(); }, Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(Main, quit, Qt::QueuedConnection);
        }
        QVERIFY(!runNeedingRescue());
        QVERIFY(Application->Terminated());
        QVERIFY(events_.contains("main keeps its work"));
        QVERIFY(events_.contains("second keeps its work"));
        QVERIFY(!events_.contains("main closes with 2"));
    }

    // A drag of text runs a loop of Qt's own until the drop; the end cancels
    // it, and the application ends without waiting for the mouse button. (The
    // title field starts no drags: Qt's line edit has them off.)
    void theEndCancelsADrag_data()
    {
        QTest::addColumn<QString>("end");
#ifdef Q_OS_UNIX
        QTest::newRow("SIGTERM") << "SIGTERM";
#endif
        QTest::newRow("quit") << "quit";
        QTest::newRow("main window closed") << "close";
    }

    void theEndCancelsADrag()
    {
        QFETCH(QString, end);
        Main->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Main));
        Main->Memo1->setPlainText("sleep deze tekst ergens heen");
        Main->Memo1->selectAll();
        QWidget *source = Main->Memo1->viewport();
        const QPoint from =
            Main->Memo1->cursorRect(QTextCursor(Main->Memo1->document())).center() + QPoint(10, 0);
        bool dragging = false;
        bool endedInTheDrag = false;
        const auto endNow = [this, end] {
            if (end == "quit") {
                QEvent quitting(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quitting);
            } else if (end == "close") {
                Main->close();
            } else {
#ifdef Q_OS_UNIX
                ::raise(SIGTERM);
#endif
            }
        };
        QMetaObject::invokeMethod(
            Main,
            [&] {
                QTest::mousePress(source, Qt::LeftButton, {}, from);
                // Runs once the drag's own loop runs, or at once where the
                // platform has none.
                QMetaObject::invokeMethod(
                    Main,
                    [&] {
                        endedInTheDrag = dragging;
                        endNow();
                    },
                    Qt::QueuedConnection);
                dragging = true;
                QTest::mouseMove(source, from + QPoint(60, 40));
                dragging = false;
                QTest::mouseRelease(source, Qt::LeftButton, {}, from + QPoint(60, 40));
            },
            Qt::QueuedConnection);
        const bool rescued = runNeedingRescue(
            [&] { QTest::mouseRelease(source, Qt::LeftButton, {}, from + QPoint(60, 40)); });
        QVERIFY(Application->Terminated());
        if (!endedInTheDrag && !rescued)
            QSKIP("This platform runs no loop for a drag (offscreen); the minimal one does");
        QVERIFY(!rescued);
    }

    // The desktop session ends: where the session lets the program speak, the
    // windows are asked with their dialogs and a window that cannot keep its
    // work refuses the end; where it does not, each keeps its work silently
    // and nothing refuses. Either way the application itself goes on until
    // the session ends it.
    void sessionEndKeepsEveryWindowsWork_data()
    {
        QTest::addColumn<bool>("mayAsk");
        QTest::addColumn<bool>("mainMayEnd");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("events");
        const QStringList all{"main asked", "second keeps its work", "message passed"};
        QTest::newRow("may ask") << true << true << true << all;
        // The first refusal is the answer; the windows after it are not asked.
        QTest::newRow("may ask, a window that cannot end")
            << true << false << false << QStringList({"main asked"});
        QTest::newRow("may not ask") << false << true << true << all;
        QTest::newRow("may not ask, a window that cannot end") << false << false << true << all;
    }

    void sessionEndKeepsEveryWindowsWork()
    {
        QFETCH(bool, mayAsk);
        QFETCH(bool, mainMayEnd);
        QFETCH(bool, answer);
        QFETCH(QStringList, events);
        Main->mayEnd = mainMayEnd;
        Main->onCanEnd = [this] { events_ << "main asked"; };
        Second->onCanEnd = [this] {
            events_ << "second keeps its work";
            ShowMessage("Opgeslagen");
            events_ << "message passed";
        };
        // Only a session that lets the program speak shows the message.
        std::shared_ptr<support::SeenDialog> message;
        if (mayAsk && mainMayEnd)
            message = support::answerNextDialog(support::clickButton("&OK"));
        Main->Show();

        QCOMPARE(Application->sessionEnds(mayAsk), answer);
        QCOMPARE(events_, events);
        if (message)
            QVERIFY(message->seen);
        QVERIFY(!Application->Terminated());
        QVERIFY(!Application->unattended());
    }

    void showModalTwiceShowsAgain()
    {
        int shows = 0;
        Second->OnShow = [&shows](QObject *) { ++shows; };
        for (int i = 0; i < 2; ++i) {
            support::whenShown<ProbeForm>([](ProbeForm *form) { form->close(); });
            QCOMPARE(int(Second->ShowModal()), int(mrCancel));
        }
        QCOMPARE(shows, 2);
    }
};

QTEST_MAIN(FormTest)
#include "tst_form.moc"
