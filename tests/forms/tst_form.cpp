// Showing, closing, modal windows and the end of the application.

#include "DialogAnswers.h"

#include "forms/EventGuard.h"
#include "forms/TApplication.h"
#include "forms/TButton.h"
#include "forms/TForm.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <memory>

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
        Connect(Button1, &TButton::clicked, this, &ProbeForm::Button1Click);
    }

    void Button1Click(QObject *) { onButton(); }

    bool CanEnd() override { return mayEnd; }

    TButton *Button1;
    std::function<void()> onButton = [] {};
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
    void initTestCase() { support::WatchDialogs(); }

    void init()
    {
        application_ = std::make_unique<TApplication>(argc_, nullptr);
        Application->Initialize();
        Application->CreateForm(Main);
        Application->CreateForm(Second);
        recordCloses(Main, "main");
        recordCloses(Second, "second");
        events_.clear();
        support::ClearUnexpectedDialogs();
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

    void mainWindowCloseEndsTheApplicationWithoutOtherHandlers()
    {
        Second->Show();
        QMetaObject::invokeMethod(Main, [this] { Main->close(); }, Qt::QueuedConnection);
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
        support::WhenShown<ProbeForm>([this](ProbeForm *form) {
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
        support::WhenShown<ProbeForm>(
            [](ProbeForm *form) { QTest::mouseClick(form->Button1, Qt::LeftButton); });
        QCOMPARE(int(Second->ShowModal()), int(mrCancel));
        QCOMPARE(events_, QStringList({"handler starts", "handler ends, still shown: 1",
                                       "second closes with 1"}));
    }

    void terminateClosesARunningModalWindowThroughItsLoop()
    {
        Main->Show();
        support::WhenShown<ProbeForm>([](ProbeForm *) { Application->Terminate(); });
        QCOMPARE(int(Second->ShowModal()), int(mrCancel));
        QVERIFY(Application->Terminated());
        QCOMPARE(events_, QStringList({"second closes with 1"}));
        QVERIFY(!Second->isVisible());
    }

    void showModalTwiceShowsAgain()
    {
        int shows = 0;
        Second->OnShow = [&shows](QObject *) { ++shows; };
        for (int i = 0; i < 2; ++i) {
            support::WhenShown<ProbeForm>([](ProbeForm *form) { form->close(); });
            QCOMPARE(int(Second->ShowModal()), int(mrCancel));
        }
        QCOMPARE(shows, 2);
    }
};

QTEST_MAIN(FormTest)
#include "tst_form.moc"
