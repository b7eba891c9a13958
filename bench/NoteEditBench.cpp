// Editing a big note in the note window, next to the same work in a bare text
// area measured in the same run:
// - a key typed at the end of a 20 MB note of 200,000 lines and of a 5 MB note
//   in one line, until the text area has drawn it, against the same key in a
//   bare text area holding the same text (goal: at most 1.2 times, under 50 ms);
// - closing the changed 20 MB note until "De notitie is opgeslagen!" shows,
//   against reading the bare text area's text back and writing, flushing and
//   renaming the same bytes (goal: at most 1.3 times).
//   cmake --build build --target benchmarks && build/bench/zimrel_noteedit_bench

#include "LargeNote.h"
#include "RatioReporter.h"

#include "app/StartUp.h"
#include "app/unit1.h"
#include "app/unit3.h"
#include "forms/TApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Words and spaces, 5 MB, one line.
std::string oneLine()
{
    std::string text;
    text.reserve(5'000'010);
    for (int i = 0; text.size() < 5'000'000; ++i)
        text += "woord" + std::to_string(i % 997) + (i % 13 == 0 ? " één " : " ");
    return text + "\r\n";
}

// The notes folder with the two notes, and the texts as they load.
struct Notes {
    QTemporaryDir root;
    std::string lines = bench::manyLines();
    std::string line = oneLine();

    Notes()
    {
        qputenv("localappdata", QFile::encodeName(root.path()));
        QDir(root.path()).mkpath(QStringLiteral("Zimrel"));
        write("Regels", lines);
        write("Regel", line);
    }
    void write(const QString &title, const std::string &text) const
    {
        QFile out(folder() + title + QStringLiteral(".txt"));
        if (!out.open(QIODevice::WriteOnly)
            || out.write(text.data(), qint64(text.size())) != qint64(text.size()))
            throw std::runtime_error("cannot write the benchmark's notes");
    }
    QString folder() const { return root.path() + QStringLiteral("/Zimrel/"); }
};

Notes *notes = nullptr;
// The floor: a bare text area (see main for its size and font).
QPlainTextEdit *bare = nullptr;

const std::string &textOf(const std::string &title)
{
    return title == "Regels" ? notes->lines : notes->line;
}

// Opens the note in the note window with the cursor at its end, and gives the
// bare text area the same text with its cursor at the end too.
void openBoth(const std::string &title)
{
    unit1::SelectedNote = title;
    unit3::Form3->Show();
    unit3::Form3->loadNote();
    unit3::Form3->Memo1->moveCursor(QTextCursor::End);
    const std::string &text = textOf(title);
    bare->setPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    bare->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
}

// A key pressed and released, and whatever it makes the window draw.
void press(QWidget *widget, Qt::Key key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &down);
    QCoreApplication::sendEvent(widget, &up);
    QCoreApplication::processEvents();
}

void typeAtTheEnd(benchmark::State &state, QWidget *widget)
{
    for (auto _ : state) {
        press(widget, Qt::Key_X, QStringLiteral("x"));
        state.PauseTiming();
        press(widget, Qt::Key_Backspace, {});
        state.ResumeTiming();
    }
}

void TypeInNoteWindow(benchmark::State &state, const std::string &title)
{
    openBoth(title);
    typeAtTheEnd(state, unit3::Form3->Memo1);
}

void TypeInBareTextArea(benchmark::State &state, const std::string &title)
{
    openBoth(title);
    typeAtTheEnd(state, bare);
}

// Answers the message the save shows, noting when it showed.
class MessageWatch : public QObject {
public:
    std::optional<Clock::time_point> shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                shown = Clock::now();
                QMetaObject::invokeMethod(
                    box, [box] { box->accept(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

void SaveOnClose(benchmark::State &state)
{
    MessageWatch watch;
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        openBoth("Regels");
        press(unit3::Form3->Memo1, Qt::Key_X, QStringLiteral("x"));
        watch.shown.reset();
        const Clock::time_point start = Clock::now();
        unit3::Form3->Close();
        if (!watch.shown) {
            state.SkipWithError("no message after the save");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*watch.shown - start).count());
    }
    qApp->removeEventFilter(&watch);
}

// The floor of a save: the text read back, written to a new file, flushed,
// and put in the note's place.
void WriteFlushRename(benchmark::State &state)
{
    const QByteArray target = QFile::encodeName(notes->folder() + QStringLiteral("Kopie.txt"));
    const QByteArray temp = target + ".tmp";
    for (auto _ : state) {
        openBoth("Regels");
        press(bare, Qt::Key_X, QStringLiteral("x"));
        const Clock::time_point start = Clock::now();
        const QByteArray bytes = bare->toPlainText().toUtf8();
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written =
            fd >= 0
            && ::write(fd, bytes.constData(), std::size_t(bytes.size())) == ssize_t(bytes.size());
        const bool flushed = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!written || !flushed || ::rename(temp.constData(), target.constData()) != 0) {
            state.SkipWithError("cannot write the copy");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void settings(benchmark::internal::Benchmark *bench)
{
    bench->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(TypeInNoteWindow, lines, std::string("Regels"))->Apply(settings)->Iterations(20);
BENCHMARK_CAPTURE(TypeInBareTextArea, lines, std::string("Regels"))
    ->Apply(settings)
    ->Iterations(20);
BENCHMARK_CAPTURE(TypeInNoteWindow, oneline, std::string("Regel"))->Apply(settings)->Iterations(5);
BENCHMARK_CAPTURE(TypeInBareTextArea, oneline, std::string("Regel"))
    ->Apply(settings)
    ->Iterations(5);
BENCHMARK(SaveOnClose)->Apply(settings)->Iterations(2)->UseManualTime();
BENCHMARK(WriteFlushRename)->Apply(settings)->Iterations(2)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    forms::TApplication application(argc, argv);
    Notes made;
    notes = &made;
    app::startUp();
    // Of the note window's text area's size and font (20 pixels high, where
    // Qt's default is smaller): the floor draws as many glyphs per key.
    QPlainTextEdit floor;
    floor.resize(unit3::Form3->Memo1->size());
    floor.setFont(unit3::Form3->Memo1->font());
    floor.show();
    bare = &floor;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatio("TypeInNoteWindow/lines", "TypeInBareTextArea/lines",
                        "at most 1.2, under 50 ms");
    reporter.printRatio("TypeInNoteWindow/oneline", "TypeInBareTextArea/oneline",
                        "at most 1.2, under 50 ms");
    reporter.printRatio("SaveOnClose", "WriteFlushRename", "at most 1.3");
    bare = nullptr;
    notes = nullptr;
    return 0;
}
