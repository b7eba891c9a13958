// The note window: loading, the save on close, deleting, and that no changed
// text is lost when the window closes, another note is picked or the
// application ends, even when saving fails.

#include "DialogAnswers.h"
#include "ReadOnlyFolder.h"
#include "StartedProgram.h"
#include "TempNotesFolder.h"
#include "WindowSuite.h"

#include "app/unit1.h"
#include "app/unit3.h"
#include "forms/TApplication.h"
#include "store/core/NoteCost.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

using namespace forms;
using support::listed;
using unit1::Form1;
using unit3::Form3;

namespace {

const QString kSaved = QStringLiteral("De notitie is opgeslagen!");
const QString kSaveFailed =
    QStringLiteral("Er is iets misgegaan bij het opslaan van de notitie. Probeer het opnieuw");
const QString kCloseWithoutSaving =
    QStringLiteral("De notitie kon niet worden opgeslagen. Wilt u het venster toch sluiten? Uw "
                   "wijzigingen gaan dan verloren.");
const QString kEndWithoutSavingOpen =
    QStringLiteral("De notitie \"Open\" kon niet worden opgeslagen. Wilt u Zimrel toch afsluiten? "
                   "Uw wijzigingen gaan dan verloren.");
const QString kDeleteQuestion = QStringLiteral(
    "Weet u zeker dat u deze notitie wilt verwijderen? Dit kan niet ongedaan worden gemaakt.");

QString memoText()
{
    return QString::fromStdString(Form3->Memo1->Text());
}

// What a write would change: the bytes and the time stamp (a save puts a new
// file in place, which has a time stamp of its own).
struct FileState {
    QByteArray bytes;
    QDateTime modified;

    bool operator==(const FileState &other) const
    {
        return bytes == other.bytes && modified == other.modified;
    }
};

FileState stateOf(const QString &file)
{
    FileState state;
    QFile in(file);
    if (in.open(QIODevice::ReadOnly))
        state.bytes = in.readAll();
    state.modified = QFileInfo(file).lastModified();
    return state;
}

// Dates the file back, so that any write shows in its time stamp.
void makeOld(const QString &file)
{
    QFile old(file);
    const QDateTime longAgo(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);
    if (!old.open(QIODevice::ReadWrite)
        || !old.setFileTime(longAgo, QFileDevice::FileModificationTime))
        qFatal("cannot date back %s", qPrintable(file));
}

// Another program writes the note's file while its window is open: by
// putting a new file in its place, or by writing into the file itself.
void changeOutside(const QString &file, const QByteArray &bytes, bool inPlace)
{
#ifdef Q_OS_WIN
    // No shell to be the other program here: the same file operations from this
    // process, which the note window cannot tell from another's.
    const std::filesystem::path path = file.toStdWString();
    const std::filesystem::path written =
        inPlace ? path : std::filesystem::path(path.wstring() + L".new");
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out.write(bytes.constData(), std::streamsize(bytes.size()));
        if (!out.flush())
            qFatal("cannot change %s", qPrintable(file));
    }
    std::error_code failed;
    if (!inPlace)
        std::filesystem::rename(written, path, failed);
    if (failed)
        qFatal("cannot change %s", qPrintable(file));
#else
    const QString script = inPlace ? QStringLiteral("printf %s \"$2\" > \"$1\"")
                                   : QStringLiteral("printf %s \"$2\" > \"$1.new\" && "
                                                    "mv \"$1.new\" \"$1\"");
    if (QProcess::execute("/bin/sh", {"-c", script, "sh", file, QString::fromUtf8(bytes)}) != 0)
        qFatal("cannot change %s", qPrintable(file));
#endif
}

// The titles of notes that keep another program's version of `title`.
QStringList keptVersionsOf(const QString &title, const QStringList &titles)
{
    const QRegularExpression kept("^" + QRegularExpression::escape(title)
                                  + R"( \(conflict \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\)$)");
    return titles.filter(kept);
}

// The pointer the application shows over all its windows in place of their
// own, or kOwnPointer when they show their own.
constexpr int kOwnPointer = -1;
constexpr int kBusyPointer = int(Qt::WaitCursor);

int overridePointer()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : kOwnPointer;
}

QTestEventList keys(std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses)
{
    QTestEventList events;
    for (const auto &[key, modifiers] : presses)
        events.addKeyClick(key, modifiers);
    return events;
}

QTestEventList typed(const QString &text, QTestEventList before = {})
{
    before.addKeyClicks(text);
    return before;
}

} // namespace

class NoteWindowTest : public support::WindowSuite {
    Q_OBJECT

public:
    NoteWindowTest() { qRegisterMetaType<QTestEventList>(); }

private:
    std::unique_ptr<support::ReadOnlyFolder> readOnly_;

    // The program as it starts, with these notes in its folder.
    void start(const QList<std::pair<QString, QByteArray>> &notes)
    {
        for (const auto &[title, bytes] : notes) {
            notes_->addNote(title, bytes);
            makeOld(notes_->fileOf(title));
        }
        application_ = support::startProgram();
        Form1->Show();
    }

    // The opening of the cases where a save fails: the program on these notes in
    // a folder that the test can make read-only, the note `title` picked and
    // `typed` typed into it, and then the folder made read-only. False (and the
    // case skipped) where this system gives the test no way to make one.
    bool startWithSavesFailing(const QList<std::pair<QString, QByteArray>> &notes,
                               const QString &title, const QString &typed)
    {
        readOnly_ = std::make_unique<support::ReadOnlyFolder>(notes_->folder());
        if (!readOnly_->usable())
            return false;
        start(notes);
        pick(title);
        QTest::keyClicks(Form3->Memo1, typed);
        readOnly_->setReadOnly(true);
        return true;
    }

    // A click on the title in the main window's list.
    void pick(const QString &title)
    {
        const QStringList titles = listed();
        QCOMPARE(titles.count(title), 1);
        QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {},
                          Form1->ListBox1->ItemRect(int(titles.indexOf(title))).center());
    }

    void expectMessage(const std::shared_ptr<support::SeenDialog> &seen, const QString &text)
    {
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Zimrel"));
        QCOMPARE(seen->text, text);
    }

    void expectQuestion(const std::shared_ptr<support::SeenDialog> &seen, const QString &text)
    {
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, QStringLiteral("Confirmation"));
        QCOMPARE(seen->text, text);
    }

    void endCase() override { readOnly_.reset(); }

    // The pointer at the moments of long work a test can see from the windows:
    // every change of the note window's text and the list's next rebuild (its
    // rows replaced).
    QList<int> pointersWhileWorking_;
    void watchPointer()
    {
        pointersWhileWorking_.clear();
        const auto note = [this] { pointersWhileWorking_ << overridePointer(); };
        connect(Form3->Memo1->document(), &QTextDocument::contentsChanged, this, note);
        connect(Form1->ListBox1->model(), &QAbstractItemModel::modelReset, this, note);
    }

    // Answers a message box with `then`, noting first the pointer it showed.
    int pointerAtMessage_ = 0;
    support::DialogAction notingPointer(support::DialogAction then)
    {
        pointerAtMessage_ = 0;
        return [this, then](QMessageBox *box) {
            pointerAtMessage_ = overridePointer();
            then(box);
        };
    }

private slots:
    void changedTextIsSavedOnClose_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QTestEventList>("edit");
        QTest::addColumn<QByteArray>("saved");

        QTest::newRow("letter added")
            << QByteArray("a\r\n") << typed("b", keys({{Qt::Key_End, {}}})) << QByteArray("ab\r\n");
        QTest::newRow("letter case")
            << QByteArray("abc\r\n") << typed("A", keys({{Qt::Key_Right, Qt::ShiftModifier}}))
            << QByteArray("Abc\r\n");
        QTest::newRow("trailing space")
            << QByteArray("abc\r\n") << typed(" ", keys({{Qt::Key_End, {}}}))
            << QByteArray("abc \r\n");
        QTest::newRow("line break added")
            << QByteArray("a\r\n")
            << keys({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Return, {}}})
            << QByteArray("a\r\n\r\n");
        QTest::newRow("line break removed")
            << QByteArray("a\r\nb\r\n") << keys({{Qt::Key_End, {}}, {Qt::Key_Delete, {}}})
            << QByteArray("ab\r\n");
        QTest::newRow("all cleared")
            << QByteArray("abc\r\ndef\r\n")
            << keys({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, {}}}) << QByteArray("\r\n");
        QTest::newRow("bare LF, written with CR LF")
            << QByteArray("a\nb") << typed("x", keys({{Qt::Key_End, {}}}))
            << QByteArray("ax\r\nb\r\n");
        QTest::newRow("empty note") << QByteArray() << typed("nieuw") << QByteArray("nieuw\r\n");
        QTest::newRow("Shift+Enter, a line break like Enter")
            << QByteArray("a\r\n")
            << typed("b", keys({{Qt::Key_End, {}}, {Qt::Key_Return, Qt::ShiftModifier}}))
            << QByteArray("a\r\nb\r\n");
    }

    void changedTextIsSavedOnClose()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QTestEventList, edit);
        QFETCH(QByteArray, saved);
        start({{"Boodschappen", bytes}});
        notes_->addNote("Later", "erbij\r\n"); // shows only when the list is rebuilt

        pick("Boodschappen");
        QVERIFY(Form3->isVisible());
        QCOMPARE(QString::fromStdString(Form3->Caption()), QStringLiteral("Boodschappen"));
        QCOMPARE(Form3->Label1->caption(), QStringLiteral("Boodschappen"));
        edit.simulate(Form3->Memo1);
        auto message = support::answerNextDialog(support::clickButton("&OK"));
        Form3->close();

        expectMessage(message, kSaved);
        QCOMPARE(notes_->bytesOf("Boodschappen"), saved);
        QVERIFY(!Form3->isVisible());
        QVERIFY(listed().contains("Later"));
    }

    void untouchedNoteWritesNothing_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QTestEventList>("edit");

        const QTestEventList none;
        const QTestEventList undone = keys({{Qt::Key_X, {}}, {Qt::Key_Y, {}},
                                            {Qt::Key_Z, Qt::ControlModifier},
                                            {Qt::Key_Z, Qt::ControlModifier}});
        const QTestEventList erased = keys({{Qt::Key_X, {}}, {Qt::Key_Backspace, {}}});
        QTest::newRow("CR LF") << QByteArray("een\r\ntwee\r\n") << "een\r\ntwee\r\n" << none;
        QTest::newRow("bare LF") << QByteArray("een\ntwee\n") << "een\r\ntwee\r\n" << none;
        QTest::newRow("bare CR") << QByteArray("een\rtwee") << "een\r\ntwee\r\n" << none;
        QTest::newRow("no final line break") << QByteArray("abc") << "abc\r\n" << none;
        QTest::newRow("empty") << QByteArray() << "" << none;
        QTest::newRow("not valid UTF-8") << QByteArray("caf\xe9 \xff\xfe\r\nx\xc3") << QString()
                                         << none;
        QTest::newRow("NUL byte") << QByteArray("a\0b\r\n", 5) << QString() << none;
        QTest::newRow("typed and undone") << QByteArray("abc\n") << "abc\r\n" << undone;
        QTest::newRow("typed and erased") << QByteArray("abc\n") << "abc\r\n" << erased;
        QTest::newRow("not valid UTF-8, typed and undone") << QByteArray("\xff\xfe\n")
                                                           << QString() << undone;
        // Texts the text area keeps in a form of its own, compared as it gives them back.
        QTest::newRow("not valid UTF-8, typed and erased")
            << QByteArray("caf\xe9 \xff\r\nx\xc3") << QString() << erased;
        QTest::newRow("NUL byte, typed and erased") << QByteArray("a\0b\r\n", 5) << QString()
                                                    << erased;
        QTest::newRow("byte-order mark, typed and erased")
            << QByteArray("\xef\xbb\xbf" "abc\r\n") << QString() << erased;
        QTest::newRow("paragraph separator, typed and erased")
            << QByteArray("a\xe2\x80\xa9" "b\xef\xb7\x90" "c\r\n") << QString() << erased;
        QTest::newRow("no-break space, typed and erased")
            << QByteArray("a\xc2\xa0" "b\r\n") << "a\u00a0b\r\n" << erased;
        // clang-format on
    }

    void untouchedNoteWritesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QTestEventList, edit);
        start({{"Notitie", bytes}});
        const FileState before = stateOf(notes_->fileOf("Notitie"));

        pick("Notitie");
        if (!shown.isNull())
            QCOMPARE(memoText(), shown);
        edit.simulate(Form3->Memo1);
        Form3->close();

        QVERIFY(!Form3->isVisible());
        QVERIFY(stateOf(notes_->fileOf("Notitie")) == before);
        // No message either: cleanup fails on any dialog nobody expected.
    }

    // A screen reader tells this "Verwijderen" from the new-note window's,
    // which only discards what was typed.
    void verwijderenSaysWhatItDoes()
    {
        start({});
        QCOMPARE(Form3->Button1->text(), QStringLiteral("Verwijderen"));
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(Form3->Button1);
        QVERIFY(button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Verwijderen"));
        QCOMPARE(button->text(QAccessible::Description),
                 QStringLiteral("Deze notitie verwijderen"));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<support::DialogAction>("answer");
        QTest::addColumn<bool>("deleted");

        QTest::newRow("Yes") << false << support::clickButton("&Yes") << true;
        QTest::newRow("Yes, text changed") << true << support::clickButton("&Yes") << true;
        QTest::newRow("Cancel, text changed") << true << support::clickButton("Cancel") << false;
        QTest::newRow("Escape") << false << support::pressKey(Qt::Key_Escape) << false;
    }

    void deleteAsksFirst()
    {
        QFETCH(bool, changed);
        QFETCH(support::DialogAction, answer);
        QFETCH(bool, deleted);
        start({{"Weg", "weg ermee\r\n"}, {"Blijft", "b\r\n"}});
        const FileState before = stateOf(notes_->fileOf("Weg"));

        pick("Weg");
        if (changed)
            QTest::keyClicks(Form3->Memo1, "veranderd ");
        const QString text = memoText();
        auto question = support::answerNextDialog(answer);
        QTest::mouseClick(Form3->Button1, Qt::LeftButton);

        QCOMPARE(question->title, QStringLiteral("Information"));
        QCOMPARE(question->icon, QMessageBox::Information);
        QCOMPARE(question->text, kDeleteQuestion);
        QCOMPARE(question->buttons, QStringList({"&Yes", "Cancel"}));
        if (deleted) {
            QVERIFY(!QFile::exists(notes_->fileOf("Weg")));
            QVERIFY(!Form3->isVisible());
            QCOMPARE(listed(), QStringList({"Blijft"}));
            // Nothing brings the deleted note back, ending included.
            Form1->close();
            QVERIFY(Application->Terminated());
            QVERIFY(!QFile::exists(notes_->fileOf("Weg")));
        } else {
            QVERIFY(Form3->isVisible());
            QCOMPARE(memoText(), text);
            QVERIFY(stateOf(notes_->fileOf("Weg")) == before);
            QCOMPARE(listed().size(), 2);
        }
    }

    // A file name that is not UTF-8 (written by an older program in Latin-1)
    // shows with a replacement character, and open, save and delete reach that
    // very file: not the file whose name is the replacement character itself.
    void nameThatIsNotUtf8ReachesItsOwnFile()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16: every name there is text");
#endif
        // Qt cannot name such a file; the C++ streams take the bytes as they are.
        const std::string folder = QFile::encodeName(notes_->folder()).toStdString();
        const std::string latin1 = folder + "caf\xe9.txt";
        const std::string replaced = folder + "caf\xef\xbf\xbd.txt";
        const auto write = [](const std::string &path, const char *bytes) {
            std::ofstream(path, std::ios::binary) << bytes;
        };
        const auto bytesAt = [](const std::string &path) {
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return std::string("(missing)");
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        write(latin1, "oud\r\n");
        write(replaced, "ander\r\n");
        start({});

        int row = -1;
        for (int i = 0; i < Form1->ListBox1->Count(); ++i) {
            if (Form1->ListBox1->Item(i) == "caf\xe9")
                row = i;
        }
        QVERIFY(row >= 0);
        const QModelIndex index = Form1->ListBox1->model()->index(row, 0);
        QCOMPARE(index.data().toString(), QStringLiteral("caf\ufffd"));
        const auto pickRow = [&] {
            QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {},
                              Form1->ListBox1->ItemRect(row).center());
        };

        pickRow();
        QCOMPARE(unit1::SelectedNote, std::string("caf\xe9"));
        QCOMPARE(memoText(), QStringLiteral("oud\r\n"));
        QTest::keyClick(Form3->Memo1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(Form3->Memo1, Qt::Key_End);
        QTest::keyClicks(Form3->Memo1, "x");
        auto message = support::answerNextDialog(support::clickButton("&OK"));
        Form3->close();
        expectMessage(message, kSaved);
        QCOMPARE(bytesAt(latin1), std::string("oudx\r\n"));
        QCOMPARE(bytesAt(replaced), std::string("ander\r\n"));

        pickRow();
        QCOMPARE(memoText(), QStringLiteral("oudx\r\n"));
        auto question = support::answerNextDialog(support::clickButton("&Yes"));
        QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        QVERIFY(question->seen);
        QCOMPARE(bytesAt(latin1), std::string("(missing)"));
        QCOMPARE(bytesAt(replaced), std::string("ander\r\n"));
        QCOMPARE(Form1->ListBox1->Count(), 1);
    }

    // What the user types right after picking a note goes into its text, also
    // a Space or an Enter, which on the button would ask to delete the note.
    void typingAtOnceGoesIntoTheText()
    {
        start({{"Boodschappen", "melk\r\n"}});
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        pick("Boodschappen");
        QVERIFY(QTest::qWaitForWindowActive(Form3));
        QCOMPARE(QApplication::focusWidget(), Form3->Memo1);
        QTest::keyClicks(QApplication::focusWidget(), "kaas ");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(memoText(), QStringLiteral("kaas \r\nmelk\r\n"));
        auto saved = support::answerNextDialog(support::clickButton("&OK"));
        Form3->close();
        expectMessage(saved, kSaved);
        QCOMPARE(notes_->bytesOf("Boodschappen"), QByteArray("kaas \r\nmelk\r\n"));
    }

    void removedNoteReachesTheErrorReport()
    {
        start({{"Verdwenen", "x\r\n"}});
        QFile::remove(notes_->fileOf("Verdwenen"));

        auto report = support::answerNextDialog(support::clickButton("&OK"));
        pick("Verdwenen");

        expectMessage(report, "File not found.\n\nPress OK to ignore and risk data "
                              "corruption.\nPress Abort to kill the program.");
        QCOMPARE(report->icon, QMessageBox::Critical);
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form1->ListBox1->selectedText(), std::string("Verdwenen"));
        QCOMPARE(QString::fromStdString(Form3->Caption()), QStringLiteral("Form3"));
        QCOMPARE(Form3->Label1->caption(), QStringLiteral("Label1"));
        QCOMPARE(memoText(), QString());
    }

    void tooHeavyNoteIsRefusedUntouched_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
    }

    // A note with one line more than the note window can open in reasonable
    // time and memory is refused at once: the error report, and the text area
    // neither given a line of it nor open to typing, as for a file too large.
    void tooHeavyNoteIsRefusedUntouched()
    {
        QFETCH(QByteArray, lineEnd);
        using namespace store::core;
        const auto lines = kMaxNoteWeight / (kLineWeight + std::uint64_t(lineEnd.size())) + 1;
        const QByteArray heavy = lineEnd.repeated(qsizetype(lines));
        start({{"Goed", "goed\r\n"}, {"Zwaar", heavy}});
        pick("Goed");
        // The most the text area held at any change from here on.
        int most = 0;
        QTextDocument *document = Form3->Memo1->document();
        const QMetaObject::Connection watch =
            connect(document, &QTextDocument::contentsChanged,
                    [&most, document] { most = std::max(most, document->characterCount()); });

        auto report = support::answerNextDialog(support::clickButton("&OK"));
        pick("Zwaar");

        expectMessage(report, "Unknown Run-Time error : 008.\n\nPress OK to ignore and risk data "
                              "corruption.\nPress Abort to kill the program.");
        // Emptied, as every load begins, and given nothing after that: an empty
        // document counts one character, the end of its one block.
        disconnect(watch);
        QCOMPARE(most, 1);
        QCOMPARE(memoText(), QString());
        QCOMPARE(QString::fromStdString(Form3->Caption()), QStringLiteral("Goed"));
        QVERIFY(Form3->Memo1->isReadOnly());
        QVERIFY(!Form3->Button1->isEnabled());
        QTest::keyClicks(Form3->Memo1, "getypt");
        QCOMPARE(memoText(), QString());
        Form3->close();
        QCOMPARE(notes_->bytesOf("Zwaar"), heavy);
    }

    // A save on close that fails keeps the window open with the text; closing
    // again tries again.
    void failedSaveKeepsTheWindowOpen()
    {
        if (!startWithSavesFailing({{"Plan", "oud\r\n"}}, "Plan", "nieuw "))
            QSKIP(readOnly_->whyNot().constData());

        auto failed = support::answerNextDialog(support::clickButton("&OK"));
        auto stay = support::answerNextDialog(support::clickButton("Cancel"));
        Form3->close();
        expectMessage(failed, kSaveFailed);
        expectQuestion(stay, kCloseWithoutSaving);
        QVERIFY(Form3->isVisible());
        QCOMPARE(memoText(), QStringLiteral("nieuw oud\r\n"));
        QCOMPARE(notes_->bytesOf("Plan"), QByteArray("oud\r\n"));

        readOnly_->setReadOnly(false);
        auto saved = support::answerNextDialog(support::clickButton("&OK"));
        Form3->close();
        expectMessage(saved, kSaved);
        QVERIFY(!Form3->isVisible());
        QCOMPARE(notes_->bytesOf("Plan"), QByteArray("nieuw oud\r\n"));
    }

    // Enter on every dialog that follows a failed save keeps the window and
    // its text: the question whether to let the text go has Cancel as its
    // default. The exit question is answered Yes by Enter, as ever.
    void enterAfterAFailedSaveKeepsTheText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("question");
        QTest::newRow("close box") << "close" << kCloseWithoutSaving;
        QTest::newRow("Bestand > Afsluiten") << "exit" << kEndWithoutSavingOpen;
        QTest::newRow("main window's close box") << "end" << kEndWithoutSavingOpen;
    }

    void enterAfterAFailedSaveKeepsTheText()
    {
        QFETCH(QString, how);
        QFETCH(QString, question);
        if (!startWithSavesFailing({{"Open", "tekst\r\n"}}, "Open", "meer "))
            QSKIP(readOnly_->whyNot().constData());
        const auto leave = [how] {
            if (how == "close")
                Form3->close();
            else if (how == "exit")
                Form1->MenuItem2->trigger();
            else
                Form1->close();
        };

        std::shared_ptr<support::SeenDialog> exit;
        if (how == "exit")
            exit = support::answerNextDialog(support::pressKey(Qt::Key_Return));
        auto failed = support::answerNextDialog(support::pressKey(Qt::Key_Return));
        auto asked = support::answerNextDialog(support::pressKey(Qt::Key_Return));
        leave();
        expectMessage(failed, kSaveFailed);
        expectQuestion(asked, question);
        QCOMPARE(asked->buttons, QStringList({"&Yes", "Cancel"}));
        QCOMPARE(asked->defaultButton, QStringLiteral("Cancel"));
        QCOMPARE(asked->escapeButton, QStringLiteral("Cancel"));
        if (exit)
            QCOMPARE(exit->defaultButton, QStringLiteral("&Yes"));
        QVERIFY(!Application->Terminated());
        QVERIFY(Form3->isVisible());
        QCOMPARE(memoText(), QStringLiteral("meer tekst\r\n"));
        QCOMPARE(notes_->bytesOf("Open"), QByteArray("tekst\r\n"));

        readOnly_->setReadOnly(false);
        auto saved = support::answerNextDialog(support::pressKey(Qt::Key_Return));
        Form3->close();
        expectMessage(saved, kSaved);
        QVERIFY(!Form3->isVisible());
        QCOMPARE(notes_->bytesOf("Open"), QByteArray("meer tekst\r\n"));
    }

    void deleteAfterAFailedSaveClosesWithoutSaving()
    {
        if (!startWithSavesFailing({{"Plan", "oud\r\n"}}, "Plan", "nieuw "))
            QSKIP(readOnly_->whyNot().constData());
        auto failed = support::answerNextDialog(support::clickButton("&OK"));
        support::answerNextDialog(support::clickButton("Cancel"));
        Form3->close();
        expectMessage(failed, kSaveFailed);

        readOnly_->setReadOnly(false);
        support::answerNextDialog(support::clickButton("&Yes"));
        QTest::mouseClick(Form3->Button1, Qt::LeftButton);
        QVERIFY(!Form3->isVisible());
        QVERIFY(!QFile::exists(notes_->fileOf("Plan")));
        QCOMPARE(listed(), QStringList());
    }

    void pickingAnotherNoteSavesTheChangeFirst()
    {
        start({{"Eerste", "een\r\n"}, {"Tweede", "twee\r\n"}});
        pick("Eerste");
        QTest::keyClicks(Form3->Memo1, "+");

        auto saved = support::answerNextDialog(support::clickButton("&OK"));
        pick("Tweede");
        expectMessage(saved, kSaved);
        QCOMPARE(notes_->bytesOf("Eerste"), QByteArray("+een\r\n"));
        QCOMPARE(QString::fromStdString(Form3->Caption()), QStringLiteral("Tweede"));
        QCOMPARE(memoText(), QStringLiteral("twee\r\n"));
        QCOMPARE(Form1->ListBox1->ItemIndex(), -1);
    }

    void failedSaveBeforePickingKeepsTheChange()
    {
        if (!startWithSavesFailing({{"Eerste", "een\r\n"}, {"Tweede", "twee\r\n"}}, "Eerste", "+"))
            QSKIP(readOnly_->whyNot().constData());

        auto failed = support::answerNextDialog(support::clickButton("&OK"));
        pick("Tweede");
        expectMessage(failed, kSaveFailed);
        QCOMPARE(QString::fromStdString(Form3->Caption()), QStringLiteral("Eerste"));
        QCOMPARE(memoText(), QStringLiteral("+een\r\n"));

        // The change still belongs to the first note: closing saves it there.
        readOnly_->setReadOnly(false);
        auto saved = support::answerNextDialog(support::clickButton("&OK"));
        Form3->close();
        expectMessage(saved, kSaved);
        QCOMPARE(notes_->bytesOf("Eerste"), QByteArray("+een\r\n"));
        QCOMPARE(notes_->bytesOf("Tweede"), QByteArray("twee\r\n"));
    }

    void endingSavesAChangedNote_data()
    {
        QTest::addColumn<bool>("byExitQuestion");
        QTest::newRow("exit question answered Yes") << true;
        QTest::newRow("main window's close box") << false;
    }

    void endingSavesAChangedNote()
    {
        QFETCH(bool, byExitQuestion);
        start({{"Open", "tekst\r\n"}});
        pick("Open");
        QTest::keyClicks(Form3->Memo1, "meer ");

        std::shared_ptr<support::SeenDialog> question;
        if (byExitQuestion)
            question = support::answerNextDialog(support::clickButton("&Yes"));
        auto saved = support::answerNextDialog(support::clickButton("&OK"));
        if (byExitQuestion)
            Form1->MenuItem2->trigger();
        else
            Form1->close();

        expectMessage(saved, kSaved);
        QCOMPARE(notes_->bytesOf("Open"), QByteArray("meer tekst\r\n"));
        QVERIFY(Application->Terminated());
    }

    void failedSaveKeepsTheApplicationRunning_data()
    {
        endingSavesAChangedNote_data();
    }

    void failedSaveKeepsTheApplicationRunning()
    {
        QFETCH(bool, byExitQuestion);
        if (!startWithSavesFailing({{"Open", "tekst\r\n"}}, "Open", "meer "))
            QSKIP(readOnly_->whyNot().constData());
        // Leaves the application; gives what the message that follows showed.
        // After a failed save the question whether to end all the same is
        // answered Cancel.
        const auto leave = [byExitQuestion](bool failing) {
            if (byExitQuestion)
                support::answerNextDialog(support::clickButton("&Yes"));
            auto message = support::answerNextDialog(support::clickButton("&OK"));
            if (failing)
                support::answerNextDialog(support::clickButton("Cancel"));
            if (byExitQuestion)
                Form1->MenuItem2->trigger();
            else
                Form1->close();
            return message;
        };

        auto failed = leave(true);
        expectMessage(failed, kSaveFailed);
        QVERIFY(!Application->Terminated());
        QVERIFY(Form1->isVisible());
        QVERIFY(Form3->isVisible());
        QCOMPARE(memoText(), QStringLiteral("meer tekst\r\n"));

        readOnly_->setReadOnly(false);
        auto saved = leave(false);
        expectMessage(saved, kSaved);
        QVERIFY(Application->Terminated());
        QCOMPARE(notes_->bytesOf("Open"), QByteArray("meer tekst\r\n"));
    }

    // A save that fails for good does not hold the user: asked after the
    // failure, the window closes (or the program ends) without the text, and
    // the note stays as it was.
    void failedSaveCanBeLeftWithoutTheText_data()
    {
        QTest::addColumn<bool>("ending");
        QTest::newRow("closing the window") << false;
        QTest::newRow("ending the program") << true;
    }

    void failedSaveCanBeLeftWithoutTheText()
    {
        QFETCH(bool, ending);
        if (!startWithSavesFailing({{"Open", "tekst\r\n"}}, "Open", "meer "))
            QSKIP(readOnly_->whyNot().constData());
        auto failed = support::answerNextDialog(support::clickButton("&OK"));
        auto leave = support::answerNextDialog(support::clickButton("&Yes"));
        if (ending)
            Form1->close();
        else
            Form3->close();
        expectMessage(failed, kSaveFailed);
        expectQuestion(leave, ending ? kEndWithoutSavingOpen : kCloseWithoutSaving);
        QVERIFY(!Form3->isVisible() || ending);
        QCOMPARE(Application->Terminated(), ending);
        QCOMPARE(notes_->bytesOf("Open"), QByteArray("tekst\r\n"));
        if (!ending) {
            // Nothing of the text is left to save: picking the note again
            // loads the file as it stands, and closing writes nothing.
            readOnly_->setReadOnly(false);
            pick("Open");
            QCOMPARE(memoText(), QStringLiteral("tekst\r\n"));
            Form3->close();
            QCOMPARE(notes_->bytesOf("Open"), QByteArray("tekst\r\n"));
        }
    }

    // Where nobody can be asked (the platform's quit request: a signal or the
    // session's end), a changed text that cannot be saved as its note goes to
    // a note of its own beside it, and the program ends.
    void unattendedEndKeepsAnUnsavableText()
    {
        start({{"Open", "tekst\r\n"}});
        pick("Open");
        QTest::keyClicks(Form3->Memo1, "meer ");
        // A note without a write bit is refused, for root too; its folder
        // still takes new notes.
        QVERIFY(QFile::setPermissions(notes_->fileOf("Open"), QFileDevice::ReadOwner));
        QEvent quitting(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quitting);
        QTRY_VERIFY(Application->Terminated());
        QCOMPARE(notes_->bytesOf("Open"), QByteArray("tekst\r\n"));
        const QStringList kept =
            QDir(notes_->folder()).entryList({"Open (niet opgeslagen *).txt"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(
            QRegularExpression(R"(Open \(niet opgeslagen \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\)\.txt)")
                .match(kept[0])
                .hasMatch(),
            qPrintable(kept[0]));
        QFile file(QDir(notes_->folder()).filePath(kept[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("meer tekst\r\n"));
        QFile::setPermissions(notes_->fileOf("Open"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Nothing is asked and the usual message follows: the window's text is
    // the note, and the other program's text a note of its own beside it,
    // which the list shows.
    void outsideChangeIsKeptBesideTheNote_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("inPlace");
        for (const char *then : {"close", "pick", "end"}) {
            QTest::addRow("%s, file replaced", then) << then << false;
            QTest::addRow("%s, written in place", then) << then << true;
        }
    }

    void outsideChangeIsKeptBesideTheNote()
    {
        QFETCH(QString, then);
        QFETCH(bool, inPlace);
        start({{"Plan", "oud\r\n"}, {"Ander", "a\r\n"}});
        pick("Plan");
        QTest::keyClicks(Form3->Memo1, "mijn ");
        changeOutside(notes_->fileOf("Plan"), "van de telefoon\n", inPlace);

        auto saved = support::answerNextDialog(support::clickButton("&OK"));
        if (then == "close")
            Form3->close();
        else if (then == "pick")
            pick("Ander");
        else
            Form1->close();

        expectMessage(saved, kSaved);
        QCOMPARE(notes_->bytesOf("Plan"), QByteArray("mijn oud\r\n"));
        const QStringList files = QDir(notes_->folder()).entryList(QDir::Files);
        QCOMPARE(files.size(), 3);
        const QStringList kept = keptVersionsOf("Plan", listed());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(notes_->bytesOf(kept.first()), QByteArray("van de telefoon\n"));
    }

    // No outside change: the same bytes as ever, and nothing beside them.
    void unchangedFileGetsNothingBeside()
    {
        start({{"Plan", "oud\r\n"}});
        pick("Plan");
        QTest::keyClicks(Form3->Memo1, "mijn ");
        auto saved = support::answerNextDialog(support::clickButton("&OK"));
        Form3->close();
        expectMessage(saved, kSaved);
        QCOMPARE(QDir(notes_->folder()).entryList(QDir::Files), QStringList({"Plan.txt"}));
        QCOMPARE(notes_->bytesOf("Plan"), QByteArray("mijn oud\r\n"));
        QCOMPARE(listed(), QStringList({"Plan"}));
    }

    void deleteKeepsAnOutsideChange_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("file replaced") << false;
        QTest::newRow("written in place") << true;
    }

    void deleteKeepsAnOutsideChange()
    {
        QFETCH(bool, inPlace);
        start({{"Weg", "weg ermee\r\n"}});
        pick("Weg");
        changeOutside(notes_->fileOf("Weg"), "toch nog nodig\r\n", inPlace);

        auto question = support::answerNextDialog(support::clickButton("&Yes"));
        QTest::mouseClick(Form3->Button1, Qt::LeftButton);

        QVERIFY(question->seen);
        QVERIFY(!QFile::exists(notes_->fileOf("Weg")));
        QVERIFY(!Form3->isVisible());
        const QStringList kept = keptVersionsOf("Weg", listed());
        QCOMPARE(listed(), kept);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(notes_->bytesOf(kept.first()), QByteArray("toch nog nodig\r\n"));
    }

    // Opening a note shows the busy pointer while the text is read and given to
    // the text area, and the windows' own pointer after.
    void busyPointerWhileANoteOpens()
    {
        start({{"Kort", "kort\r\n"}, {"Lang", QByteArray("regel\n").repeated(20'000)}});
        pick("Kort");
        watchPointer();
        pick("Lang");
        QCOMPARE(memoText().size(), 7 * 20'000); // each line ended by CR LF
        QVERIFY(!pointersWhileWorking_.isEmpty());
        QCOMPARE(pointersWhileWorking_.count(kBusyPointer), pointersWhileWorking_.size());
        QCOMPARE(overridePointer(), kOwnPointer);
    }

    // Every way out of the long work puts the windows' own pointer back before
    // the message that follows it, failures included; a save's list rebuild,
    // after its message, shows the busy pointer again.
    void busyPointerEndsBeforeTheMessage_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("message");
        QTest::newRow("note saved") << "save" << kSaved;
        QTest::newRow("save failed") << "failed save" << kSaveFailed;
        QTest::newRow("note gone") << "gone"
                                   << "File not found.\n\nPress OK to ignore and risk data "
                                      "corruption.\nPress Abort to kill the program.";
        QTest::newRow("note too heavy")
            << "heavy"
            << "Unknown Run-Time error : 008.\n\nPress OK to ignore and risk data "
               "corruption.\nPress Abort to kill the program.";
    }

    void busyPointerEndsBeforeTheMessage()
    {
        QFETCH(QString, work);
        QFETCH(QString, message);
        if (work == "failed save") {
            if (!startWithSavesFailing({{"Plan", "oud\r\n"}}, "Plan", "nieuw "))
                QSKIP(readOnly_->whyNot().constData());
        } else {
            using namespace store::core;
            const QByteArray heavy =
                QByteArray("\n").repeated(qsizetype(kMaxNoteWeight / (kLineWeight + 1) + 1));
            start({{"Plan", "oud\r\n"}, {"Zwaar", heavy}, {"Weg", "weg\r\n"}});
            pick("Plan");
            if (work == "save")
                QTest::keyClicks(Form3->Memo1, "nieuw ");
            else if (work == "gone")
                QFile::remove(notes_->fileOf("Weg"));
        }
        watchPointer();

        auto seen = support::answerNextDialog(notingPointer(support::clickButton("&OK")));
        // A failed save is followed by the question whether to close all the same.
        if (work == "failed save")
            support::answerNextDialog(support::clickButton("Cancel"));
        if (work == "save" || work == "failed save")
            Form3->close();
        else
            pick(work == "gone" ? "Weg" : "Zwaar");

        expectMessage(seen, message);
        QCOMPARE(pointerAtMessage_, kOwnPointer);
        QCOMPARE(overridePointer(), kOwnPointer);
        QCOMPARE(pointersWhileWorking_.count(kBusyPointer), pointersWhileWorking_.size());
        if (work == "save")
            QCOMPARE(pointersWhileWorking_.size(), 1);
    }

    void failedLoadWritesNothingAfterwards_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("window closed") << "close";
        QTest::newRow("another note picked") << "pick";
        QTest::newRow("application ended") << "end";
    }

    void failedLoadWritesNothingAfterwards()
    {
        QFETCH(QString, then);
        start({{"Goed", "goed\r\n"}, {"Kwijt", "kwijt\r\n"}});
        pick("Goed");
        const FileState good = stateOf(notes_->fileOf("Goed"));
        QFile::remove(notes_->fileOf("Kwijt"));
        support::answerNextDialog(support::clickButton("&OK"));
        pick("Kwijt");
        QCOMPARE(support::pendingAnswers(), 0);
        // Typing would be lost, so the text area takes none, and what the window
        // shows may be another note's title, so it deletes nothing either.
        QTest::keyClicks(Form3->Memo1, "getypt");
        QCOMPARE(memoText(), QString());
        QVERIFY(!Form3->Button1->isEnabled());

        if (then == "close") {
            Form3->close();
            QVERIFY(!Form3->isVisible());
        } else if (then == "pick") {
            pick("Goed");
            QCOMPARE(memoText(), QStringLiteral("goed\r\n"));
            QTest::keyClicks(Form3->Memo1, "nog ");
            QVERIFY(Form3->Button1->isEnabled());
        } else {
            Form1->close();
            QVERIFY(Application->Terminated());
        }
        QVERIFY(!QFile::exists(notes_->fileOf("Kwijt")));
        QVERIFY(stateOf(notes_->fileOf("Goed")) == good);
    }
};

QTEST_MAIN(NoteWindowTest)
#include "tst_notewindow.moc"
