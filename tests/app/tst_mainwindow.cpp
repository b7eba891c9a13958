// The main window: layout, note list, exit question, closing and the list click.

#include "DialogAnswers.h"
#include "MenuChoice.h"
#include "StartedProgram.h"
#include "TempNotesFolder.h"
#include "WindowSuite.h"

#include "app/unit1.h"
#include "forms/TApplication.h"
#include "store/NoteStore.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace unit1;
using support::listed;

// Runs the main window in two ways. Most cases drive Form1 inside the test's own process:
// startCase() fills a notes folder and starts the program, and the case then clicks, types or
// chooses menu entries and reads back the globals Path and SelectedNote and the list box. The
// cases on start-up output, exit and signals launch a separate probe program through runProbe()
// and judge the text it prints and how it ends. Both kinds work on the notes folder held in
// notes_, so the order is fixed: notes first, then the program, then the window.
class MainWindowTest : public support::WindowSuite {
    Q_OBJECT

    QPoint rowCentre(int row) const { return Form1->ListBox1->ItemRect(row).center(); }

    // Runs the program with its probe playing `scenario` (ProgramProbe.cpp) on
    // the case's notes folder; gives what it wrote, once it has ended normally
    // with exit code 0.
    QByteArray runProbe(const QByteArray &scenario)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZIMREL_PROBE", QString::fromLatin1(scenario));
        // Passed on explicitly so that the child process resolves the same notes folder as this
        // test, whose own environment names it.
        environment.insert("localappdata", QString::fromLocal8Bit(qgetenv("localappdata")));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(ZIMREL_PROBE_PROGRAM, QStringList());
        if (!program.waitForFinished(60000))
            program.kill();
        // Windows' C library ends the lines it writes with CR LF.
        const QByteArray out = program.readAllStandardOutput().replace("\r\n", "\n");
        // Joins both facts in one value so that a failure shows them together: a normal exit with
        // code 0 gives "1 0", a normal exit with code 3 gives "1 3", and a crash starts with "0".
        const QByteArray ending = QByteArray::number(program.exitStatus() == QProcess::NormalExit)
                                  + " " + QByteArray::number(program.exitCode());
        // QCOMPARE returns from the enclosing function without a value on failure, which a
        // function returning QByteArray cannot do. The lambda takes that return, so a failure is
        // recorded but the output is still handed back; a caller that must stop has to ask
        // QTest::currentTestFailed().
        [&] { QCOMPARE(ending, QByteArray("1 0")); }();
        return out;
    }

    void clickRow(int row)
    {
        QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {}, rowCentre(row));
    }

    // The notes must exist before the program starts, because start-up fills the list.
    // SelectedNote and Path are globals that outlive one case, so they are emptied here; a value
    // found in them later was set by the program started in this case.
    void startCase() override
    {
        notes_->addNote("Boodschappen", "melk\r\n");
        notes_->addNote("Alfa", "a\r\n");
        notes_->addNote("Werk\\plan", "plan\r\n");
        SelectedNote.clear();
        Path.clear();
        application_ = support::startProgram();
        Form1->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

private slots:
    void layout()
    {
        QCOMPARE(Form1->Caption(), std::string("Zimrel"));
        QCOMPARE(Form1->centralWidget()->size(), QSize(316, 504));
        QCOMPARE(Form1->ListBox1->font().pixelSize(), 20);
        QCOMPARE(Form1->ListBox1->accessibleName(), QString("Notities"));
        QCOMPARE(Form1->menuBar(), Form1->MainMenu1);

        // Flattens the menu bar to one string per top menu, such as "Bestand: Afsluiten", so a
        // single comparison covers texts, order and number of entries.
        QStringList menus;
        for (QAction *top : Form1->MainMenu1->actions()) {
            QStringList entries;
            for (QAction *entry : top->menu()->actions()) {
                entries << entry->text();
                QVERIFY(entry->shortcut().isEmpty());
            }
            menus << top->text() + ": " + entries.join(", ");
        }
        QCOMPARE(menus, QStringList({"Bestand: Afsluiten", "Notitie: Nieuw", "Over: Over"}));
    }

    void showNotesListsTheNotesFolder()
    {
        QCOMPARE(Path, store::GetNotesFolder());
        QCOMPARE(QDir::fromNativeSeparators(QString::fromStdString(Path)), notes_->folder());
        // The expected order is taken from the store, not written out here. The size check below
        // keeps the comparison from passing on two empty lists.
        QStringList expected;
        for (const std::string &title : store::ListNoteTitles(Path).strings())
            expected << QString::fromStdString(title);
        QCOMPARE(listed(), expected);
        QCOMPARE(listed().size(), 3);
        QCOMPARE(Form1->ListBox1->ItemIndex(), -1);
    }

    void showNotesRebuildsWithoutAClick()
    {
        Form1->ListBox1->SetItemIndex(0);
        notes_->addNote("Zomer", "zon\r\n");
        // A marker that no note carries: if rebuilding the list ran the click handling, it would
        // be overwritten. The row selected above must be lost as well, leaving index -1.
        SelectedNote = "onaangeroerd";
        Form1->ShowNotes();
        QVERIFY(listed().contains("Zomer"));
        QCOMPARE(listed().size(), 4);
        QCOMPARE(Form1->ListBox1->ItemIndex(), -1);
        QCOMPARE(SelectedNote, std::string("onaangeroerd"));
    }

    void missingNotesFolderGivesAnEmptyList()
    {
        // The running program goes first, so that it is not left working on a notes folder that is
        // being replaced.
        application_.reset();
        notes_ = std::make_unique<support::TempNotesFolder>(false);
        application_ = support::startProgram();
        QCOMPARE(listed(), QStringList());
    }

    void exitQuestionOtherThanYesChangesNothing_data()
    {
        QTest::addColumn<support::DialogAction>("answer");
        QTest::newRow("Cancel") << support::clickButton("Cancel");
        QTest::newRow("Escape") << support::pressKey(Qt::Key_Escape);
        QTest::newRow("close box") << support::closeBox();
    }

    void exitQuestionOtherThanYesChangesNothing()
    {
        QFETCH(support::DialogAction, answer);
        // Has to be armed before the menu entry is chosen: the question is modal, so choosing the
        // entry does not return until something answers it.
        auto seen = support::answerNextDialog(answer);
        QVERIFY(support::chooseMenuEntry(Form1->MainMenu1, Form1->MenuItem1, Form1->MenuItem2));
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QString("Confirmation"));
        QCOMPARE(seen->text, QString("Weet u zeker dat u Zimrel wilt afsluiten?"));
        QCOMPARE(int(seen->icon), int(QMessageBox::Question));
        QCOMPARE(seen->buttons, QStringList({"&Yes", "Cancel"}));
        QCOMPARE(seen->defaultButton, QString("&Yes"));
        QVERIFY(!forms::Application->Terminated());
        QVERIFY(Form1->isVisible());
        QCOMPARE(listed().size(), 3);
    }

    // Without the mouse: Alt reaches the menu bar, the arrows and Enter the entry.
    void menuReachableByKeyboard()
    {
        auto seen = support::answerNextDialog(support::pressKey(Qt::Key_Escape));
        QTest::keyClick(Form1, Qt::Key_Alt);
        // Focus and the opened menu may only arrive after further events, so both waits run the
        // event loop until the state is reached or time runs out.
        QTRY_VERIFY(Form1->MainMenu1->hasFocus());
        QTest::keyClick(Form1->MainMenu1, Qt::Key_Down);
        QTRY_VERIFY(Form1->MenuItem1->isVisible());
        QTest::keyClick(Form1->MenuItem1, Qt::Key_Return);
        QVERIFY(seen->seen);
        QCOMPARE(seen->text, QString("Weet u zeker dat u Zimrel wilt afsluiten?"));
        QVERIFY(!forms::Application->Terminated());
    }

    void exitQuestionYesEndsTheRunLoop()
    {
        auto seen = support::answerNextDialog(support::clickButton("&Yes"));
        // Run() blocks, so the choice is queued beforehand and delivered once the loop is running.
        // A direct call would ask the question before there was a loop to end.
        QMetaObject::invokeMethod(
            Form1,
            [] { support::chooseMenuEntry(Form1->MainMenu1, Form1->MenuItem1, Form1->MenuItem2); },
            Qt::QueuedConnection);
        forms::Application->Run();
        QVERIFY(seen->seen);
        QVERIFY(forms::Application->Terminated());
    }

    void closeBoxEndsWithoutAQuestion()
    {
        QMetaObject::invokeMethod(
            Form1, [] { Form1->close(); }, Qt::QueuedConnection);
        forms::Application->Run();
        QVERIFY(forms::Application->Terminated());
        // With no answer armed, a question asked on closing would have to turn up in this list.
        QCOMPARE(support::unexpectedDialogs(), QStringList());
    }

    void clickOnATitlePicksItAndClearsTheSelection()
    {
        const int row = int(listed().indexOf("Boodschappen"));
        clickRow(row);
        QCOMPARE(SelectedNote, std::string("Boodschappen"));
        QCOMPARE(Form1->ListBox1->ItemIndex(), -1);
        // The marker makes the second pick visible; without it the old "Boodschappen" would pass
        // even if the second click did nothing.
        SelectedNote = std::string("x");
        clickRow(row); // the same title again: picked again
        QCOMPARE(SelectedNote, std::string("Boodschappen"));
    }

    // A note file named only ".txt" would list as an empty title.
    void clickOnAnEmptyTitlePicksNothing()
    {
        // Puts the titles straight into the list box, so no such file is needed. Row 1 is the
        // empty one, and clicking it must replace "x" with an empty string, not leave it alone.
        Form1->ListBox1->setItems({"a", "", "b"});
        SelectedNote = std::string("x");
        clickRow(1);
        QCOMPARE(SelectedNote, std::string());
        QCOMPARE(Form1->ListBox1->ItemIndex(), -1);
    }

    void clickIntoAnEmptyListPicksNothing()
    {
        application_.reset();
        notes_ = std::make_unique<support::TempNotesFolder>();
        application_ = support::startProgram();
        Form1->Show();
        SelectedNote = std::string("x");
        // There is no row to aim at, so a fixed point inside the list's viewport is used.
        QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(SelectedNote, std::string());
    }

    // The selected index is back at -1 after each key, yet the next Down must move on to the
    // following title. If the list forgot its place along with the selection, the first title
    // would be picked three times.
    void keyboardPicksEachTitleInTurn()
    {
        Form1->ListBox1->setFocus();
        QStringList picked;
        for (int i = 0; i < listed().size(); ++i) {
            QTest::keyClick(Form1->ListBox1, Qt::Key_Down);
            picked << QString::fromStdString(SelectedNote);
            QCOMPARE(Form1->ListBox1->ItemIndex(), -1);
        }
        QCOMPARE(picked, listed());
    }

    // The whole program in its own process: what start-up built before the
    // main window first showed, and how each way out ends the process.
    void programRun_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::addColumn<QByteArrayList>("unexpected");
        // Both lists hold fragments sought anywhere in the output. "dialog:" does not match the
        // "dialogs: 0" line that programRun() expects in every scenario, because of the "s" before
        // the colon.
        QTest::newRow("close box")
            << QByteArray("close") << QByteArrayList{"main close handler", "process ends normally"}
            << QByteArrayList{"dialog:"};
        QTest::newRow("exit question Yes")
            << QByteArray("exit-yes")
            << QByteArrayList{"dialog: Confirmation | Weet u zeker dat u Zimrel wilt "
                              "afsluiten?",
                              "handler returned", "process ends normally"}
            << QByteArrayList{"main close handler"};
        // This way out skips the normal ending message, yet runProbe() still demands a normal exit
        // with code 0. "close handler" also matches "main close handler", so neither may appear.
        QTest::newRow("Abort in the error report")
            << QByteArray("abort") << QByteArrayList{"dialog: Zimrel | Kapot.\n\nPress OK"}
            << QByteArrayList{"went on", "close handler", "process ends normally"};
    }

    void programRun()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QByteArrayList, expected);
        QFETCH(QByteArrayList, unexpected);
        // Before the main window first shows: every window made, the main one
        // first, the list complete and unselected, the title set, no dialog.
        QByteArrayList titles;
        for (const std::string &title : store::ListNoteTitles(store::GetNotesFolder()).strings())
            titles << QByteArray::fromStdString(title);
        QCOMPARE(titles.size(), 3);
        // The closing line breaks pin the ends of the values: without one, "dialogs: 0" would also
        // match a longer value that begins with 0.
        expected += {"forms: unit1::TForm1 unit2::TForm2 unit3::TForm3 unit4::TForm4\n",
                     "main: unit1::TForm1\n",
                     "other windows shown: 0\n",
                     "title: Zimrel\n",
                     "items: " + titles.join('|') + "\n",
                     "selected: -1\n",
                     "dialogs: 0\n"};

        const QByteArray out = runProbe(scenario);
        for (const QByteArray &line : expected)
            QVERIFY2(out.contains(line), (line + "\n--- not in ---\n" + out).constData());
        for (const QByteArray &line : unexpected)
            QVERIFY2(!out.contains(line), (line + "\n--- found in ---\n" + out).constData());
    }

    // Ended by a signal, the whole program keeps the changed note and ends
    // normally with 0: Ctrl+C in its terminal (SIGINT) as SIGTERM, and a burst
    // of SIGTERMs, one of them in every window's teardown.
    void endSignalKeepsTheChangedNote_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::newRow("SIGINT") << QByteArray("sigint");
        QTest::newRow("a burst of SIGTERMs") << QByteArray("sigterm-burst");
    }

    void endSignalKeepsTheChangedNote()
    {
#ifndef Q_OS_UNIX
        QSKIP("Windows has no end signals: its session's end is the desktop session's");
#else
        QFETCH(QByteArray, scenario);
        const QByteArray out = runProbe(scenario);
        // Stops here if runProbe() recorded a bad ending, since its comparison does not end this
        // function by itself.
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(out.contains("process ends normally"), out.constData());
        // The file started as "melk" in startCase(), so the added "brood " shows that the change
        // reached the disk. The probe has ended by now, so nothing it does can still alter the
        // file.
        QCOMPARE(notes_->bytesOf("Boodschappen"), QByteArray("brood melk\r\n"));
#endif
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
