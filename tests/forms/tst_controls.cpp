// The text controls at their edges: UTF-8 and CR LF in and out, the label's
// ampersand rule, the title field's hint; the busy pointer's way back.

#include "forms/BusyCursor.h"
#include "forms/TButton.h"
#include "forms/TEdit.h"
#include "forms/TLabel.h"
#include "forms/TMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <stdexcept>
#include <string>

using namespace forms;

// Drives each control the way a form or a user would, through its setters, key events or the
// clipboard, and compares the result with the exact value expected. A slot ending in _data fills a
// table, and Qt Test runs the slot of the same name without that ending once per row, handing over
// the values through QFETCH. Each case makes its own controls, so rows share no widget. The
// clipboard and the stack of override cursors belong to the whole application: the paste case sets
// the clipboard anew for each row, and the pointer case empties the stack when it leaves.
class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    void memoText_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        // Setting text and reading it back must give the same bytes, except in the row with a bare
        // LF, where one byte goes in and two come out.
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("CR LF kept") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("LF becomes CR LF") << QByteArray("a\nb") << QByteArray("a\r\nb");
        // One line break makes two empty blocks, so reading back has to put CR LF between blocks;
        // adding it after each block would give two.
        QTest::newRow("only a line break") << QByteArray("\r\n") << QByteArray("\r\n");
        QTest::newRow("empty lines") << QByteArray("\r\n\r\nx") << QByteArray("\r\n\r\nx");
        // QTextDocument::toPlainText turns U+00A0 into an ordinary space, so reading the text that
        // way would fail here. The literal is split because a hex escape takes in every hex digit
        // that follows, and b is one.
        QTest::newRow("no-break space kept")
            << QByteArray("a\xc2\xa0" "b") << QByteArray("a\xc2\xa0" "b");
        QTest::newRow("tab and trailing blanks")
            << QByteArray("\tx  \r\n") << QByteArray("\tx  \r\n");
        // The euro sign takes three bytes in UTF-8. The emoji takes four and is a surrogate pair
        // in a QString, so both halves have to be converted together.
        QTest::newRow("non-Latin") << QByteArray("\xe2\x82\xac \xf0\x9f\x98\x80")
                                   << QByteArray("\xe2\x82\xac \xf0\x9f\x98\x80");
        // clang-format on
    }

    void memoText()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        TMemo memo;
        memo.SetText(in.toStdString());
        QCOMPARE(QByteArray::fromStdString(memo.Text()), out);
    }

    // Where the memo says it gives a text back as set, it must, byte for byte;
    // where it cannot promise that, the caller reads the text back instead.
    void memoGivesBackAsSet_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("asSet");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("CR LF lines") << QByteArray("a\r\n\r\nb\r\n") << true;
        QTest::newRow("no-break space, euro, emoji")
            << QByteArray("a\xc2\xa0\xe2\x82\xac \xf0\x9f\x98\x80\r\n") << true;
        QTest::newRow("tab and blanks") << QByteArray("\tx  \r\n") << true;
        // A break that is not CR LF comes back as CR LF, one byte longer than it was set, so the
        // promise has to be refused.
        QTest::newRow("lone LF") << QByteArray("a\nb") << false;
        QTest::newRow("lone CR") << QByteArray("a\rb") << false;
        QTest::newRow("CR at the end") << QByteArray("a\r") << false;
        // The length is given because the constructor would otherwise stop at the NUL and test a
        // plain "a", for which the answer is true.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << false;
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf" "a\r\n") << false;
        // E9 announces a sequence of three bytes, but a CR follows where a continuation byte has
        // to be.
        QTest::newRow("invalid byte") << QByteArray("caf\xe9\r\n") << false;
        QTest::newRow("cut off") << QByteArray("a\xc3") << false;
        // These two bytes would decode to 2F, the slash, which UTF-8 allows only in its one-byte
        // form.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false;
        // The bytes decode to U+D800, half of a surrogate pair and no character by itself.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        // Decodes to U+110000, the first value past the end of Unicode; F4 8F BF BF would be the
        // last one within it.
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("paragraph separator") << QByteArray("a\xe2\x80\xa9" "b") << false;
        QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8" "b") << false;
        // U+FDD0 is a noncharacter that QTextDocument uses itself to mark where a frame begins.
        QTest::newRow("frame mark") << QByteArray("a\xef\xb7\x90" "b") << false;
        // clang-format on
    }

    void memoGivesBackAsSet()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, asSet);
        const std::string bytes = text.toStdString();
        QCOMPARE(TMemo::givesBackAsSet(bytes), asSet);
        // The round trip is checked only where it is promised. A false answer claims nothing about
        // what comes back, so those rows end with the comparison above.
        if (asSet) {
            TMemo memo;
            memo.SetText(bytes);
            QCOMPARE(QByteArray::fromStdString(memo.Text()), text);
        }
    }

    // Every key that breaks a line makes the note's one line break, CR LF:
    // Shift+Enter too, which in Qt makes a line separator inside the line.
    void memoTypingMakesCrLf_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
        QTest::newRow("Shift+keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier);
    }

    void memoTypingMakesCrLf()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TMemo memo;
        memo.show();
        QTest::keyClicks(&memo, "ab");
        QTest::keyClick(&memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClicks(&memo, "c");
        QCOMPARE(memo.Text(), std::string("ab\r\nc"));
        // Tells a real new block from a line separator inside the line, which would leave the
        // count at 1 even if Text() wrote it as CR LF.
        QCOMPARE(memo.document()->blockCount(), 2);
        // A read-only text area takes none of them.
        memo.setReadOnly(true);
        QTest::keyClick(&memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(memo.Text(), std::string("ab\r\nc"));
    }

    // Pasted text keeps its characters, and every kind of line break in it
    // becomes CR LF, so the note file holds no line break but CR LF.
    void memoPasteMakesCrLf_data()
    {
        // clang-format off
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QByteArray>("text");
        // The paste lands between the typed x and y, so each expected text starts with x and ends
        // with y, and a caret or text lost around the paste shows too.
        QTest::newRow("LF") << QString("a\nb") << QByteArray("xa\r\nby");
        QTest::newRow("CR") << QString("a\rb") << QByteArray("xa\r\nby");
        QTest::newRow("CR LF") << QString("a\r\nb") << QByteArray("xa\r\nby");
        QTest::newRow("line separator")
            << QString::fromUtf16(u"a\u2028b") << QByteArray("xa\r\nby");
        QTest::newRow("paragraph separator")
            << QString::fromUtf16(u"a\u2029b") << QByteArray("xa\r\nby");
        QTest::newRow("all of them, one after another")
            << QString::fromUtf16(u"1\r\n2\n3\r4\u20285\u20296\n\r7\r\r\n8")
            << QByteArray("x1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\r\n7\r\n\r\n8y");
        QTest::newRow("ends in a line break")
            << QString::fromUtf16(u"a\u2028") << QByteArray("xa\r\ny");
        // Both lengths are explicit, 3 going in and 5 coming out, because a length found by
        // searching for the NUL would cut the text short.
        QTest::newRow("NUL is text") << QString::fromLatin1("a\0b", 3)
                                     << QByteArray("xa\0by", 5);
        QTest::newRow("no-break space is text")
            << QString::fromUtf16(u"a\u00a0b") << QByteArray("xa\xc2\xa0" "by");
        // clang-format on
    }

    void memoPasteMakesCrLf()
    {
        QFETCH(QString, pasted);
        QFETCH(QByteArray, text);
        TMemo memo;
        memo.show();
        QTest::keyClicks(&memo, "xy");
        // Moves the caret from behind the y to between the two letters, where the paste goes in.
        QTest::keyClick(&memo, Qt::Key_Left);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(QByteArray::fromStdString(memo.Text()), text);
        // Undone as one step, as any paste.
        QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
        // The typed letters have to survive the undo: the paste must not merge with the typing
        // before it into one step.
        QCOMPARE(memo.Text(), std::string("xy"));
    }

    void memoDefaults()
    {
        TMemo memo;
        // Tab moves the focus on instead of typing a tab, while a tab in text that is set stays,
        // as memoText checks.
        QVERIFY(memo.tabChangesFocus());
        QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void memoTakesALargeTextWhole()
    {
        std::string text;
        const std::string line(99, 'x');
        for (int i = 0; i < 200000; ++i)
            text += line + "\r\n";
        TMemo memo;
        memo.SetText(text);
        // Each of the 200000 lines ends in CR LF, and the last one opens an empty block behind it,
        // hence one block more. The text is 200000 times 101 bytes, about 20 million.
        QCOMPARE(memo.document()->blockCount(), 200001);
        QCOMPARE(memo.Text(), text);
    }

    // A line of megabytes keeps its laid-out glyphs; edits must still reach
    // what is laid out and what is saved.
    void memoEditsALongLine()
    {
        // 30000 times six characters gives one block of 180000 characters without a break, which
        // only word wrap divides into lines.
        std::string line;
        for (int i = 0; i < 30000; ++i)
            line += "woord ";
        TMemo memo;
        memo.resize(534, 352);
        memo.SetText(line);
        memo.show();
        // The first layout has to exist before the edits, or the case would not show that an edit
        // replaces it.
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(&memo, "z");
        QTextCursor cursor = memo.textCursor();
        // 90000 is 15000 words of six characters, so the break falls right behind a space and
        // halves the original line.
        cursor.setPosition(90000);
        memo.setTextCursor(cursor);
        QTest::keyClick(&memo, Qt::Key_Return);
        // Paints at once instead of on a later turn of the event loop, so the layouts read below
        // follow the edit.
        memo.repaint();

        QCOMPARE(memo.Text(), line.substr(0, 90000) + "\r\n" + line.substr(90000) + "z");
        // Both halves are laid out anew, each in its own lines.
        const auto laidOut = [](const QTextBlock &block) {
            int characters = 0;
            for (int i = 0; i < block.layout()->lineCount(); ++i)
                characters += block.layout()->lineAt(i).textLength();
            return characters;
        };
        const QTextBlock first = memo.document()->firstBlock();
        QCOMPARE(laidOut(first), 90000);
        // 180000 less 90000 leaves 90000, plus one for the z typed at the end.
        QCOMPARE(laidOut(first.next()), int(line.size()) - 90000 + 1);
    }

    void labelCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Boodschappen"
                               << "Boodschappen";
        // An ampersand marks the character behind it and is itself dropped. Here it marks a space,
        // so two spaces remain.
        QTest::newRow("one ampersand") << "Jan & Piet"
                                       << "Jan  Piet";
        QTest::newRow("access key") << "&Werk"
                                    << "Werk";
        QTest::newRow("two ampersands") << "Jan && Piet"
                                        << "Jan & Piet";
        // Nothing follows that could be marked, yet the ampersand still disappears.
        QTest::newRow("trailing ampersand") << "Werk&"
                                            << "Werk";
        QTest::newRow("markup stays text") << "<b>vet</b>"
                                           << "<b>vet</b>";
    }

    void labelCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        TLabel label;
        label.setCaption(caption);
        QCOMPARE(label.caption(), caption);
        QCOMPARE(label.accessibleName(), shown);
        // The label's text is HTML, so it is parsed again to compare what a reader sees. Plain
        // double spaces collapse in HTML, so the "Jan & Piet" row passes only if the label
        // protects them.
        QTextDocument drawn;
        drawn.setHtml(label.text());
        QCOMPARE(drawn.toPlainText(), shown);
    }

    void labelUnderlinesTheAccessKey()
    {
        TLabel label;
        label.setCaption("Jan &Piet");
        QVERIFY(label.text().contains("<u>P</u>"));
        QCOMPARE(label.alignment(), Qt::AlignLeft | Qt::AlignTop);
        label.setFontHeight(20);
        QCOMPARE(label.font().pixelSize(), 20);
    }

    void editHintIsNoText()
    {
        TEdit edit;
        edit.setPlaceholderText("Titel...");
        QCOMPARE(edit.Text(), std::string());
        edit.SetText("Werk\\plan \xe2\x82\xac");
        QCOMPARE(edit.Text(), std::string("Werk\\plan \xe2\x82\xac"));
        // A QLineEdit cuts its text at 32767 characters unless its maximum length is raised; 40000
        // goes past that limit.
        edit.SetText(std::string(40000, 'a'));
        QCOMPARE(edit.Text().size(), std::size_t(40000));
    }

    void buttonIsNeverDefault()
    {
        TButton button;
        // In a dialog, an auto-default button becomes the default while it has the focus, and
        // Enter then presses it.
        QVERIFY(!button.autoDefault());
        QVERIFY(!button.isDefault());
    }

    // The busy pointer goes on every way out, an exception included, and one
    // ended early never takes away the pointer of work around it.
    void busyPointerComesBackOnEveryWayOut()
    {
        // Gives the shape on top of the override stack, or -1 when the stack is empty.
        const auto shown = [] {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            return cursor ? int(cursor->shape()) : -1;
        };
        // A failing check leaves no pointer behind for the cases after it.
        const auto clear = qScopeGuard([] {
            while (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        });
        // Stands for work around the busy code: whatever BusyCursor does, this shape has to come
        // back.
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
        try {
            BusyCursor busy;
            QCOMPARE(shown(), int(Qt::WaitCursor));
            // Unwinding destroys busy before the handler is entered, so its destructor alone has
            // to bring the cross back.
            throw std::runtime_error("fout");
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(shown(), int(Qt::CrossCursor));
        {
            BusyCursor outer;
            {
                BusyCursor inner;
                // After this early end the destructor of inner must not restore again, or it would
                // take the pointer of outer and the check after the block would see the cross.
                inner.restore();
                QCOMPARE(shown(), int(Qt::WaitCursor));
            }
            QCOMPARE(shown(), int(Qt::WaitCursor));
        }
        QCOMPARE(shown(), int(Qt::CrossCursor));
        // Takes away the cross set at the start; the stack is then empty only if each BusyCursor
        // took off exactly what it put on.
        QGuiApplication::restoreOverrideCursor();
        QCOMPARE(shown(), -1);
    }
};

QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
