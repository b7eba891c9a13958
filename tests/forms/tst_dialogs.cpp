// The message dialogs and the error report, answered like a user would.

#include "DialogAnswers.h"

#include "forms/Dialogs.h"
#include "forms/EAbort.h"
#include "forms/ErrorReport.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace forms;

// Drives the modal message dialogs and the error report, and checks what they show and what they
// return. The opening call blocks until its dialog is closed, so a test first arms an answer with
// support::answerNextDialog, then makes the call, then reads the record the answer left behind.
// Data slots supply the rows, mostly different ways of closing the same dialog. The Abort button
// ends the whole process, so that case runs in a second copy of this program.
class DialogsTest : public QObject {
    Q_OBJECT

    int argc_ = 0;
    // Made anew in init and destroyed in cleanup; the tests reach it through the global
    // Application.
    std::unique_ptr<TApplication> application_;

private slots:
    void initTestCase() { support::watchDialogs(); }

    void init()
    {
        // QtTest calls init before each data row too, so no row inherits a title or a terminated
        // state from the one before.
        application_ = std::make_unique<TApplication>(argc_, nullptr);
        Application->Title = "Zimrel";
        support::clearUnexpectedDialogs();
    }

    void cleanup()
    {
        // The application goes first, so the check that follows also covers its destruction.
        application_.reset();
        support::verifyNoDialogsLeft();
    }

    void question_data()
    {
        // QFETCH must name the same type as the column does, which is why the enumerators below
        // are turned into int before they are streamed.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<support::DialogAction>("answer");
        QTest::addColumn<int>("result");

        const int confirmation = mtConfirmation;
        const int information = mtInformation;
        const int question = QMessageBox::Question;
        const int info = QMessageBox::Information;
        QTest::newRow("Yes") << confirmation << "Confirmation" << question
                             << support::clickButton("&Yes") << int(mrYes);
        // Names no button: the key reaches Yes only because Yes is the default here.
        QTest::newRow("Enter is Yes") << confirmation << "Confirmation" << question
                                      << support::pressKey(Qt::Key_Return) << int(mrYes);
        QTest::newRow("access key Y") << confirmation << "Confirmation" << question
                                      << support::DialogAction([](QMessageBox *box) {
                                             // Qt delivers shortcuts such as Alt+Y only in the
                                             // active window, so the box is activated before the
                                             // key is sent.
                                             QApplication::setActiveWindow(box);
                                             QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier);
                                         })
                                      << int(mrYes);
        QTest::newRow("Cancel") << confirmation << "Confirmation" << question
                                << support::clickButton("Cancel") << int(mrCancel);
        QTest::newRow("Escape") << confirmation << "Confirmation" << question
                                << support::pressKey(Qt::Key_Escape) << int(mrCancel);
        QTest::newRow("close box")
            << confirmation << "Confirmation" << question << support::closeBox() << int(mrCancel);
        // The dialog type changes the caption and the icon; the buttons and their results stay
        // those of a confirmation.
        QTest::newRow("information Yes")
            << information << "Information" << info << support::clickButton("&Yes") << int(mrYes);
        QTest::newRow("information Escape") << information << "Information" << info
                                            << support::pressKey(Qt::Key_Escape) << int(mrCancel);
    }

    void question()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(support::DialogAction, answer);
        QFETCH(int, result);

        auto seen = support::answerNextDialog(answer);
        // The text holds a tag and an entity on purpose: it must come back character for
        // character, not rendered as rich text.
        const TModalResult answered =
            MessageDlg("Weet u het zeker? <b>&amp;</b>", TMsgDlgType(type), {mbYes, mbCancel});
        // Checked first, since the other fields mean something only once a dialog has been
        // answered.
        QVERIFY(seen->seen);
        QCOMPARE(int(answered), result);
        QCOMPARE(seen->title, caption);
        QCOMPARE(int(seen->icon), icon);
        QCOMPARE(seen->text, QString("Weet u het zeker? <b>&amp;</b>"));
        QCOMPARE(seen->buttons, QStringList({"&Yes", "Cancel"}));
        QCOMPARE(seen->defaultButton, QString("&Yes"));
        QCOMPARE(seen->escapeButton, QString("Cancel"));
    }

    // A question whose Yes gives something up takes Cancel as its default:
    // Enter no longer says Yes, the buttons keep their order.
    void questionWithCancelAsDefault_data()
    {
        QTest::addColumn<support::DialogAction>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << support::pressKey(Qt::Key_Return) << int(mrCancel);
        QTest::newRow("Escape") << support::pressKey(Qt::Key_Escape) << int(mrCancel);
        QTest::newRow("close box") << support::closeBox() << int(mrCancel);
        QTest::newRow("Yes clicked") << support::clickButton("&Yes") << int(mrYes);
    }

    void questionWithCancelAsDefault()
    {
        QFETCH(support::DialogAction, answer);
        QFETCH(int, result);
        auto seen = support::answerNextDialog(answer);
        // The fourth argument picks the default button; question() leaves it out and gets Yes.
        const TModalResult answered =
            MessageDlg("Toch sluiten?", mtConfirmation, {mbYes, mbCancel}, mbCancel);
        QVERIFY(seen->seen);
        QCOMPARE(int(answered), result);
        QCOMPARE(seen->buttons, QStringList({"&Yes", "Cancel"}));
        QCOMPARE(seen->defaultButton, QString("Cancel"));
        QCOMPARE(seen->escapeButton, QString("Cancel"));
    }

    void defaultMustBeOneOfTheButtons()
    {
        // The default mbCancel is not in the set {mbYes}, so the call must throw, and the empty
        // list below shows that it does so without opening a dialog.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 MessageDlg("?", mtConfirmation, {mbYes}, mbCancel));
        QCOMPARE(support::unexpectedDialogs(), QStringList());
    }

    void plainMessage_data()
    {
        QTest::addColumn<support::DialogAction>("answer");
        QTest::newRow("OK") << support::clickButton("&OK");
        QTest::newRow("Enter") << support::pressKey(Qt::Key_Return);
        QTest::newRow("Escape") << support::pressKey(Qt::Key_Escape);
        QTest::newRow("close box") << support::closeBox();
    }

    void plainMessage()
    {
        QFETCH(support::DialogAction, answer);
        auto seen = support::answerNextDialog(answer);
        ShowMessage("De notitie is opgeslagen!\r\nTweede regel");
        QVERIFY(seen->seen);
        // A plain message takes the application title set in init, where a question takes a
        // caption from its type.
        QCOMPARE(seen->title, QString("Zimrel"));
        QCOMPARE(int(seen->icon), int(QMessageBox::NoIcon));
        // The message goes in with \r\n and the dialog holds it with \n alone.
        QCOMPARE(seen->text, QString("De notitie is opgeslagen!\nTweede regel"));
        QCOMPARE(seen->buttons, QStringList({"&OK"}));
        QCOMPARE(seen->defaultButton, QString("&OK"));
    }

    void errorReportTextRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        // Follows the message in each row. It begins with the line breaks, so a final dot has to
        // be added before it.
        const QString lines = "\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                              "Press Abort to kill the program.";
        QTest::newRow("no final dot") << "File not found"
                                      << "File not found." + lines;
        // A message that already ends in a dot gets no second one.
        QTest::newRow("final dot") << "Disk Full."
                                   << "Disk Full." + lines;
        // An empty message gets no dot either, so the text starts with the line breaks.
        QTest::newRow("empty") << "" << lines;
        // Only the last character counts: "a.b" has a dot inside and still becomes "a.b.".
        QTest::newRow("dot inside") << "a.b"
                                    << "a.b." + lines;
    }

    void errorReportTextRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, text);
        // Compares the raw text, where the line ends are still \r\n; errorReportGoesOn sees the
        // same text in the dialog with \n.
        QCOMPARE(QString::fromStdString(errorReportText(message.toStdString())), text);
    }

    void errorReportGoesOn_data()
    {
        QTest::addColumn<support::DialogAction>("answer");
        QTest::newRow("OK") << support::clickButton("&OK");
        QTest::newRow("Enter") << support::pressKey(Qt::Key_Return);
        QTest::newRow("Escape") << support::pressKey(Qt::Key_Escape);
        QTest::newRow("close box") << support::closeBox();
    }

    // A failing handler stops where it failed, the report shows, and the
    // application goes on with the next event.
    void errorReportGoesOn()
    {
        QFETCH(support::DialogAction, answer);
        auto seen = support::answerNextDialog(answer);
        bool rest = false;
        // runGuarded catches the exception, shows the report and returns once it is answered, so
        // the checks below run after the dialog has closed.
        runGuarded([&rest] {
            throw std::runtime_error("File not found");
            rest = true;
        });
        QVERIFY(seen->seen);
        QVERIFY(!rest);
        QCOMPARE(seen->title, QString("Zimrel"));
        QCOMPARE(int(seen->icon), int(QMessageBox::Critical));
        QCOMPARE(seen->text, QString("File not found.\n\nPress OK to ignore and risk data "
                                     "corruption.\nPress Abort to kill the program."));
        QCOMPARE(seen->buttons, QStringList({"&OK", "Abort"}));
        QCOMPARE(seen->defaultButton, QString("&OK"));
        // Each of the four answers counts as OK: Escape and the close box must not act as Abort.
        QVERIFY(!Application->Terminated());

        bool next = false;
        runGuarded([&next] { next = true; });
        QVERIFY(next);
    }

    void abortIsSilent()
    {
        // EAbort is caught like other exceptions but brings up no report. No answer is armed, so a
        // dialog would land in the unexpected list.
        runGuarded([] { throw EAbort(); });
        QCOMPARE(support::unexpectedDialogs(), QStringList());
    }

    // Abort ends the process at once with exit code 0: the child's test run
    // never reaches the line after the report, nor its own summary.
    void abortEndsTheProcess()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Tells childAbort that it is the child; without it the child would skip its only test.
        environment.insert("ZIMREL_TEST_CHILD", "1");
        child.setProcessEnvironment(environment);
        // Starts this same executable with a test function's name as argument, which makes QtTest
        // run that function alone.
        child.start(QCoreApplication::applicationFilePath(), {"childAbort"});
        // Returns false after 60 seconds, so a child that hangs fails the test instead of blocking
        // it.
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Exit code 0 alone proves little, as a skipped run gives it too; this line shows that the
        // child got as far as the report.
        QVERIFY2(out.contains("report shown"), out.constData());
        QVERIFY2(!out.contains("went on"), out.constData());
        // QtTest prints its totals when a run completes, so their absence shows that the process
        // ended inside the test.
        QVERIFY2(!out.contains("Totals"), out.constData());
    }

    void childAbort()
    {
        // This is a test slot like the others, so an ordinary run calls it too and must pass over
        // it.
        if (!qEnvironmentVariableIsSet("ZIMREL_TEST_CHILD"))
            QSKIP("runs only as the child of abortEndsTheProcess");
        support::answerNextDialog([](QMessageBox *box) {
            fprintf(stdout, "report shown\n");
            // Output to a pipe is buffered, and the click on Abort ends the process; flushing
            // first gets the line to the parent however that end comes about.
            fflush(stdout);
            support::clickButton("Abort")(box);
        });
        runGuarded([] { throw std::runtime_error("boom"); });
        fprintf(stdout, "went on\n");
    }
};

// Creates the QApplication that widgets need before any slot runs. The moc file is included below
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
