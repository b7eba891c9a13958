// The new-note window, opened through "Nieuw" and used like a user would: typed
// fields, clicked buttons, answered dialogs, real files in a notes folder of its own.

#include "DialogAnswers.h"
#include "StartedProgram.h"
#include "TempNotesFolder.h"
#include "WindowSuite.h"

#include "app/unit1.h"
#include "app/unit2.h"
#include "forms/TApplication.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

using support::listed;
using unit1::Form1;
using unit2::Form2;
using unit2::TForm2;

// What a test does with the shown window before it closes (or not).
using WhileShown = std::function<void(TForm2 *)>;
// Opens the new-note window through its menu entry, types and clicks in it, and then compares the
// dialogs, the files on disk, the bytes written and the main window's list. What a case does in
// the window is passed as a function that runs inside the modal loop, and the menu call returns
// only when the window has closed. Dialog answers are therefore armed before the click that raises
// them, and results are carried out of the function in captured variables. Files are looked for
// from the parent of the notes folder, so that a note written beside it is noticed too.
Q_DECLARE_METATYPE(WhileShown)

namespace {

const QString fillIn = "Vul a.u.b. iets in bij de invoervelden.";
const QString saved = "De notitie is opgeslagen!";
const QString failed = "Er is iets misgegaan bij het maken van de notitie. Controleer of de "
                       "naam geen ongeldige tekens bevat en probeer het opnieuw";
const QString discard = "Weet u zeker dat u deze notitie wilt verwijderen?";
const QString endWithout = "De nieuwe notitie heeft nog geen titel of geen tekst en is niet "
                           "opgeslagen. Wilt u Zimrel toch afsluiten? De nieuwe notitie gaat dan "
                           "verloren.";
// For the title "Nergens\\plan", a folder that is not there.
const QString endUnsaved = "De notitie \"Nergens\\plan\" kon niet worden opgeslagen. Wilt u Zimrel "
                           "toch afsluiten? Uw wijzigingen gaan dan verloren.";
const QString untitled = R"(Zimrel/Naamloze notitie \(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\)\.txt)";

// Types `text` into a field, key by key; "\n" is the Enter key. Letters beyond
// ASCII arrive as a key event that carries the letter, as an input method sends it.
void type(QWidget *field, const QString &text)
{
    // For example "é" has code 233, outside the range below 128 that the character form of
    // keyClick handles, so it goes through sendKeyEvent with its text.
    for (const QChar c : text) {
        if (c == '\n')
            QTest::keyClick(field, Qt::Key_Return);
        else if (c.unicode() < 128)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Clicking a field first gives it the focus as a user would. The memo is clicked on its viewport,
// where a scrolling editor receives the mouse. Text is added to what the field already holds, not
// put in its place.
void typeNote(TForm2 *form, const QString &title, const QString &text)
{
    QTest::mouseClick(form->Edit1, Qt::LeftButton);
    type(form->Edit1, title);
    QTest::mouseClick(form->Memo1->viewport(), Qt::LeftButton);
    type(form->Memo1, text);
}

// Presses "Opslaan" with the message that follows answered by OK.
// The pointer the application showed over all its windows in place of their
// own at the last message a save gave, or kOwnPointer when they showed their own.
constexpr int kOwnPointer = -1;
// Reset to 0 before each save. As 0 differs from kOwnPointer, a save that gave no message cannot
// pass a check for kOwnPointer by means of an older reading.
int pointerAtMessage = 0;

int overridePointer()
{
    // Qt returns null when no override cursor is in force, and cursor shapes are not negative, so
    // -1 cannot be confused with a shape.
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : kOwnPointer;
}

// The pointer is read inside the answer, while the message is still open, since afterwards it
// could have changed. The click on the button returns once the message is answered, so the
// returned record is already filled in.
std::shared_ptr<support::SeenDialog> save(TForm2 *form)
{
    pointerAtMessage = 0;
    auto seen = support::answerNextDialog([](QMessageBox *box) {
        pointerAtMessage = overridePointer();
        support::clickButton("&OK")(box);
    });
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    return seen;
}

void closeBox(TForm2 *form)
{
    form->close();
}

// The title is captured by copy, because the function is stored in a data row and runs long after
// this call has returned.
WhileShown saveAs(const QString &title)
{
    return [title](TForm2 *form) {
        typeNote(form, title, "tekst");
        save(form);
    };
}

// Paths are relative to `dir` with forward slashes, and sorted because the iterator promises no
// order. Hidden files count too, but empty folders do not appear.
QStringList filesUnder(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dir).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace

class NewNoteTest : public support::WindowSuite {
    Q_OBJECT

    // Everything under the temporary folder that holds the notes folder.
    QString root() const { return QDir::cleanPath(notes_->folder() + ".."); }

    // Opens the window through "Nieuw", runs `whileShown` in it and returns once
    // "Nieuw" has returned. Tells whether the window was still open after
    // `whileShown`; it is then closed through its close box, so no test hangs.
    bool newNote(const WhileShown &whileShown)
    {
        bool leftOpen = false;
        // Armed before the trigger below, which blocks in the modal loop. The captured references
        // stay valid, as the function runs before this method returns. A failed check inside
        // `whileShown` leaves only that function, so the window is still closed here.
        support::whenShown<TForm2>([&](TForm2 *form) {
            whileShown(form);
            // A modal result of mrNone means that nothing has asked the window to close. After a
            // save, a discard or a close it has another value, and no second close is sent.
            leftOpen = form->ModalResult() == forms::mrNone;
            if (leftOpen)
                form->close();
        });
        Form1->MenuItem4->trigger();
        return leftOpen;
    }

    // No notes are added here: the folder starts without files, so whatever a case finds in it was
    // written during that case.
    void startCase() override
    {
        application_ = support::startProgram();
        Form1->Show();
    }

private slots:
    void everyShowingStartsEmpty_data()
    {
        // Functions can serve as column values because WhileShown is declared as a metatype above.
        QTest::addColumn<WhileShown>("ending");
        QTest::newRow("close box") << WhileShown(closeBox);
        QTest::newRow("saved") << saveAs("Eerste");
        QTest::newRow("discarded") << WhileShown([](TForm2 *form) {
            support::answerNextDialog(support::clickButton("&Yes"));
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        });
        // The folder "Nergens" does not exist, so the save fails and the window stays open with
        // its text. newNote then closes it, and the next showing must still be empty.
        QTest::newRow("failed save") << saveAs("Nergens\\eerste");
    }

    void everyShowingStartsEmpty()
    {
        QFETCH(WhileShown, ending);
        // The first showing leaves text behind and ends in the way under test; the second shows
        // whether that ending left anything in the fields.
        for (int showing = 1; showing <= 2; ++showing) {
            newNote([&](TForm2 *form) {
                QCOMPARE(form->Edit1->text(), QString());
                QCOMPARE(form->Edit1->placeholderText(), "Titel...");
                QCOMPARE(form->Memo1->toPlainText(), QString());
                // The starting focus is checked in the first showing only, before the test has
                // clicked into any field.
                if (showing == 1)
                    QCOMPARE(form->focusWidget(), form->Memo1);
                typeNote(form, "Titel", "Tekst");
                ending(form);
            });
        }
    }

    void fillInBothFields_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("only a title") << "Boodschappen"
                                      << "";
        QTest::newRow("only a text") << ""
                                     << "melk\nbrood";
        QTest::newRow("neither") << ""
                                 << "";
    }

    void fillInBothFields()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        std::shared_ptr<support::SeenDialog> seen;
        const bool leftOpen = newNote([&](TForm2 *form) {
            typeNote(form, title, text);
            seen = save(form);
            // The refusal must leave what was typed. This is checked while the window is still
            // open, before newNote closes it.
            QCOMPARE(form->Edit1->text(), title);
            QCOMPARE(form->Memo1->toPlainText(), text);
        });
        QVERIFY(leftOpen);
        QCOMPARE(seen->text, fillIn);
        QCOMPARE(seen->title, "Zimrel");
        // Searched from the parent folder, so the refused save has written no file there or in the
        // notes folder.
        QCOMPARE(filesUnder(root()), QStringList());
    }

    // `file` is the path on disk and `listedAs` the title shown in the list: a note in a subfolder
    // is stored as "Werk/plan.txt" but listed as "Werk\plan".
    void saveWritesTheNote_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("listedAs");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lines") << "Boodschappen"
                               << "melk\nbrood"
                               << "Boodschappen.txt"
                               << "Boodschappen" << QByteArray("melk\r\nbrood\r\n");
        // The text "a" with a line break gives the same bytes as "a" alone would: a last line that
        // is already ended gets no second ending.
        QTest::newRow("ends in a line break") << "Lijst"
                                              << "a\n"
                                              << "Lijst.txt"
                                              << "Lijst" << QByteArray("a\r\n");
        // Three spaces count as a title and a lone line break as text, so this is saved. Only a
        // field with nothing in it is refused.
        QTest::newRow("blank title, one line break") << "   "
                                                     << "\n"
                                                     << "   .txt"
                                                     << "   " << QByteArray("\r\n");
        QTest::newRow("UTF-8") << "Café"
                               << "één"
                               << "Café.txt"
                               << "Café" << QByteArray("\xc3\xa9\xc3\xa9n\r\n");
        QTest::newRow("existing subfolder") << "Werk\\plan"
                                            << "x"
                                            << "Werk/plan.txt"
                                            << "Werk\\plan" << QByteArray("x\r\n");
        // Either slash typed in the title leads to the same file and the same listed title.
        QTest::newRow("forward slash") << "Werk/plan"
                                       << "x"
                                       << "Werk/plan.txt"
                                       << "Werk\\plan" << QByteArray("x\r\n");
    }

    void saveWritesTheNote()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, file);
        QFETCH(QString, listedAs);
        QFETCH(QByteArray, bytes);
        // Made for every row, though only the subfolder rows need it. Being empty otherwise, it
        // does not show up in the comparison of files.
        QVERIFY(QDir().mkpath(notes_->folder() + "Werk"));
        std::shared_ptr<support::SeenDialog> seen;
        const bool leftOpen = newNote([&](TForm2 *form) {
            typeNote(form, title, text);
            seen = save(form);
            QCOMPARE(pointerAtMessage, kOwnPointer);
        });
        QVERIFY(!leftOpen);
        QCOMPARE(seen->text, saved);
        QCOMPARE(overridePointer(), kOwnPointer);
        QCOMPARE(seen->title, "Zimrel");
        // Title keeps what was typed, so the forward slash of "Werk/plan" remains here although
        // the list shows a backslash.
        QCOMPARE(QString::fromStdString(unit2::Title), title);
        QCOMPARE(filesUnder(root()), QStringList{"Zimrel/" + file});
        QCOMPARE(notes_->bytesOf(listedAs), bytes);
        QCOMPARE(listed(), QStringList{listedAs});
    }

    // The new text takes the title without a question, and the text it
    // replaces stays as a note of its own beside it, byte for byte; an empty
    // or identical old text is not worth a note.
    void saveOverANoteOfTheSameTitleKeepsTheOldText_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<bool>("kept");
        QTest::newRow("another text") << QByteArray("oud\r\nen \xff lang\n") << true;
        QTest::newRow("the same text") << QByteArray("nieuw\r\n") << false;
        QTest::newRow("the same text without its line end") << QByteArray("nieuw") << true;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void saveOverANoteOfTheSameTitleKeepsTheOldText()
    {
        QFETCH(QByteArray, old);
        QFETCH(bool, kept);
        notes_->addNote("Boodschappen", old);
        Form1->ShowNotes();
        std::shared_ptr<support::SeenDialog> seen;
        const bool leftOpen = newNote([&seen](TForm2 *form) {
            typeNote(form, "Boodschappen", "nieuw");
            seen = save(form);
        });
        QVERIFY(!leftOpen);
        QCOMPARE(seen->text, saved);
        QCOMPARE(notes_->bytesOf("Boodschappen"), QByteArray("nieuw\r\n"));
        const QStringList titles = listed();
        QCOMPARE(titles.count("Boodschappen"), 1);
        const QStringList keptTitles = titles.filter(
            QRegularExpression(R"(^Boodschappen \(vervangen \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\)$)"));
        QCOMPARE(titles.size(), kept ? 2 : 1);
        QCOMPARE(keptTitles.size(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(notes_->bytesOf(keptTitles.first()), old);
    }

    // A refused or failed write keeps the window and both fields; a corrected
    // title then saves, and nothing ever lands outside the notes folder.
    void failedSaveKeepsTheWindowForACorrection_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("missing subfolder") << "Nergens\\plan";
        QTest::newRow("missing subfolder, forward slash") << "Nergens/plan";
        QTest::newRow("parent folder") << "..\\buiten";
        QTest::newRow("parent folder, forward slash") << "../buiten";
        // "Werk" exists and the two steps up lead out of the notes folder, so the target would be
        // "buiten" beside it. The title does not begin with "..", so looking at its start alone
        // would not catch it.
        QTest::newRow("parent folder in the middle") << "Werk\\..\\..\\buiten";
    }

    void failedSaveKeepsTheWindowForACorrection()
    {
        QFETCH(QString, title);
        QVERIFY(QDir().mkpath(notes_->folder() + "Werk"));
        std::shared_ptr<support::SeenDialog> failure;
        std::shared_ptr<support::SeenDialog> success;
        const bool leftOpen = newNote([&](TForm2 *form) {
            typeNote(form, title, "tekst");
            failure = save(form);
            // The busy pointer of the write ends before its message, failed or not.
            QCOMPARE(pointerAtMessage, kOwnPointer);
            QCOMPARE(overridePointer(), kOwnPointer);
            QCOMPARE(form->ModalResult(), forms::mrNone);
            QVERIFY(form->isVisible());
            QCOMPARE(form->Edit1->text(), title);
            QCOMPARE(form->Memo1->toPlainText(), "tekst");
            QCOMPARE(filesUnder(root()), QStringList());

            // Selecting everything first makes the typed "plan" replace the refused title instead
            // of being added to it.
            QTest::mouseClick(form->Edit1, Qt::LeftButton);
            QTest::keyClick(form->Edit1, Qt::Key_A, Qt::ControlModifier);
            type(form->Edit1, "plan");
            success = save(form);
        });
        QVERIFY(!leftOpen);
        QCOMPARE(failure->text, failed);
        QCOMPARE(failure->title, "Zimrel");
        // The icon is checked as well as the text, since both kinds of message could carry the
        // title "Zimrel".
        QCOMPARE(failure->icon, QMessageBox::NoIcon); // a plain message, not the error report
        QCOMPARE(success->text, saved);
        QCOMPARE(filesUnder(root()), QStringList{"Zimrel/plan.txt"});
        QCOMPARE(notes_->bytesOf("plan"), QByteArray("tekst\r\n"));
        QCOMPARE(listed(), QStringList{"plan"});
    }

    // `closes` tells whether the answer itself ends the window. Only "Yes" does; after the others
    // newNote finds it open and closes it.
    void verwijderen_data()
    {
        QTest::addColumn<support::DialogAction>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Yes") << support::clickButton("&Yes") << true;
        QTest::newRow("Cancel") << support::clickButton("Cancel") << false;
        QTest::newRow("Escape") << support::pressKey(Qt::Key_Escape) << false;
        QTest::newRow("close box") << support::closeBox() << false;
    }

    void verwijderen()
    {
        QFETCH(support::DialogAction, answer);
        QFETCH(bool, closes);
        std::shared_ptr<support::SeenDialog> question;
        const bool leftOpen = newNote([&](TForm2 *form) {
            typeNote(form, "Boodschappen", "melk");
            // Behind the window's back, to see the list rebuilt when it closes.
            notes_->addNote("Buiten", "b\r\n");
            question = support::answerNextDialog(answer);
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            // After a declined question the typed text must still be there, which is checked
            // before newNote closes the window.
            if (!closes) {
                QCOMPARE(form->Edit1->text(), "Boodschappen");
                QCOMPARE(form->Memo1->toPlainText(), "melk");
            }
        });
        QCOMPARE(leftOpen, !closes);
        QCOMPARE(question->text, discard);
        QCOMPARE(question->title, "Confirmation");
        QCOMPARE(question->icon, QMessageBox::Question);
        QCOMPARE(question->buttons, QStringList({"&Yes", "Cancel"}));
        // The typed note is never saved, so "Buiten" is the one file in every row. It must also be
        // listed in every row, because the list is rebuilt however the window closes.
        QCOMPARE(filesUnder(root()), QStringList{"Zimrel/Buiten.txt"});
        QCOMPARE(listed(), QStringList{"Buiten"});
    }

    // A screen reader tells this "Verwijderen" from the note window's, which
    // deletes a stored note.
    void verwijderenSaysWhatItDoes()
    {
        QCOMPARE(Form2->Button1->text(), "Verwijderen");
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(Form2->Button1);
        QVERIFY(button);
        QCOMPARE(button->text(QAccessible::Name), "Verwijderen");
        QCOMPARE(button->text(QAccessible::Description),
                 "Nieuwe notitie weggooien zonder op te slaan");
    }

    // A new note being written when the program ends, every way it ends: a
    // whole note is saved as "Opslaan" saves it; half a note makes the user
    // choose where someone can be asked, and is saved all the same where
    // nobody can be (a text without a title, or under one the disk refuses,
    // under a title of our own).
    void theEndKeepsTheNewNote_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("dialogs"); // each message's text, then the button pressed
        QTest::addColumn<QString>("files");       // under the notes folder's parent, a pattern
        QTest::addColumn<QByteArray>("bytes");    // of that one file
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("main window closed, a whole note")
            << "close"
            << "Plan"
            << "tekst" << QStringList{saved, "&OK"} << "Zimrel/Plan\\.txt"
            << QByteArray("tekst\r\n") << true << false;
        QTest::newRow("main window closed, a title only, left")
            << "close"
            << "Plan"
            << "" << QStringList{endWithout, "&Yes"} << "" << QByteArray() << true << false;
        QTest::newRow("main window closed, a text only, kept")
            << "close"
            << ""
            << "tekst" << QStringList{endWithout, "Cancel"} << "" << QByteArray() << false << true;
        QTest::newRow("main window closed, a failed save, kept")
            << "close"
            << "Nergens\\plan"
            << "tekst" << QStringList{failed, "&OK", endUnsaved, "Cancel"} << "" << QByteArray()
            << false << true;
        QTest::newRow("session that may ask, a text only, left")
            << "session asks"
            << ""
            << "tekst" << QStringList{endWithout, "&Yes"} << "" << QByteArray() << false << true;
#ifdef Q_OS_UNIX
        QTest::newRow("SIGTERM, a whole note") << "SIGTERM"
                                               << "Plan"
                                               << "tekst" << QStringList() << "Zimrel/Plan\\.txt"
                                               << QByteArray("tekst\r\n") << true << false;
        QTest::newRow("SIGTERM, a title only")
            << "SIGTERM"
            << "Plan"
            << "" << QStringList() << "Zimrel/Plan\\.txt" << QByteArray("\r\n") << true << false;
#endif
        QTest::newRow("quit, a text only")
            << "quit"
            << ""
            << "tekst" << QStringList() << untitled << QByteArray("tekst\r\n") << true << false;
        QTest::newRow("silent session, a title the disk refuses")
            << "session silent"
            << "Nergens\\plan"
            << "tekst" << QStringList() << untitled << QByteArray("tekst\r\n") << false << false;
    }

    void theEndKeepsTheNewNote()
    {
        QFETCH(QString, end);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QStringList, dialogs);
        QFETCH(QString, files);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ends);
        QFETCH(bool, staysOpen);
        std::vector<std::shared_ptr<support::SeenDialog>> seen;
        const bool leftOpen = newNote([&](TForm2 *form) {
            typeNote(form, title, text);
            for (qsizetype i = 0; i + 1 < dialogs.size(); i += 2)
                seen.push_back(support::answerNextDialog(support::clickButton(dialogs[i + 1])));
            if (end == "close") {
                // As the close request for the main window that the modal window blocks.
                Form1->Close();
            } else if (end == "quit") {
                QEvent quitting(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quitting);
            } else if (end == "session asks" || end == "session silent") {
                QVERIFY(forms::Application->sessionEnds(end == "session asks"));
            } else {
#ifdef Q_OS_UNIX
                ::raise(SIGTERM);
                QTRY_VERIFY(forms::Application->Terminated());
#endif
            }
        });
        for (qsizetype i = 0; i < qsizetype(seen.size()); ++i)
            QCOMPARE(seen[std::size_t(i)]->text, dialogs[2 * i]);
        QCOMPARE(forms::Application->Terminated(), ends);
        if (!ends)
            QCOMPARE(leftOpen, staysOpen);
        const QStringList found = filesUnder(root());
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(files))
                     .match(found.join('|'))
                     .hasMatch(),
                 qPrintable(found.join('|')));
        if (!bytes.isNull()) {
            QFile file(root() + "/" + found.value(0));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        }
    }

    // Closing from within the window sets a modal result, so newNote reports it as no longer open.
    // No dialog answer is armed, since closing this way asks nothing even with both fields filled.
    void closeBoxWritesNothingAndRebuildsTheList()
    {
        const bool leftOpen = newNote([this](TForm2 *form) {
            typeNote(form, "Boodschappen", "melk");
            notes_->addNote("Buiten", "b\r\n");
            form->close();
        });
        QVERIFY(!leftOpen);
        QVERIFY(!Form2->isVisible());
        QCOMPARE(filesUnder(root()), QStringList{"Zimrel/Buiten.txt"});
        QCOMPARE(listed(), QStringList{"Buiten"});
    }
};

QTEST_MAIN(NewNoteTest)
#include "tst_newnote.moc"
