// Showing, closing, modal windows and the end of the application.

#include "DialogAnswers.h"

#include "forms/Dialogs.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"
#include "forms/TButton.h"
#include "forms/TForm.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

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

    // The user's own end (here while a question is open) leaves the question to
    // its user: only an end with nobody to answer takes it away.
    void terminateLeavesAnOpenQuestionToItsUser()
    {
        Main->Show();
        const auto later = [](QObject *context, const std::function<void()> &action) {
            QMetaObject::invokeMethod(context, action, Qt::QueuedConnection);
        };
        support::answerNextDialog([later](QMessageBox *box) {
            Application->Terminate();
            // The end's own step is queued now; the answer comes in the round of
            // events after the one that runs that step, when a loop it left is gone.
            later(box, [later, box] { later(box, [box] { support::clickButton("&Yes")(box); }); });
        });
        TModalResult answer = mrNone;
        Main->onButton = [&answer] {
            answer = MessageDlg("Doorgaan?", mtConfirmation, {mbYes, mbCancel});
        };
        QMetaObject::invokeMethod(
            Main, [this] { QTest::mouseClick(Main->Button1, Qt::LeftButton); },
            Qt::QueuedConnection);
        Application->Run();
        QVERIFY(Application->Terminated());
        QCOMPARE(int(answer), int(mrYes));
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
