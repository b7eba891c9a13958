// How fast the note window opens a 20 MB note of 200,000 lines, next to the
// same text set into a bare text area: the window should cost little more
// than the text area itself. The ratio of the two is printed at the end.
// Beside them, how fast it refuses a 20 MB note of bare line ends, twenty
// million empty lines, which it could not open in reasonable time and memory,
// and what the check costs that spares it reading the loaded text back from
// the text area, next to that reading back.
//   cmake --build build --target benchmarks && build/bench/zimrel_notewindow_bench

#include "LargeNote.h"
#include "RatioReporter.h"

#include "app/StartUp.h"
#include "app/unit1.h"
#include "app/unit3.h"
#include "forms/TApplication.h"
#include "forms/TMemo.h"
#include "store/EInOutError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

const char *const kWindowBench = "OpenNoteInNoteWindow";
const char *const kBareBench = "SetTextInBareTextArea";
const char *const kCheckBench = "GivesBackAsSet";
const char *const kReadBackBench = "TextOfBareTextArea";

// The note, on disk in a notes folder of its own and as the text it loads as.
struct LargeNote {
    QTemporaryDir root;
    std::string text = bench::manyLines();

    LargeNote()
    {
        qputenv("localappdata", QFile::encodeName(root.path()));
        QDir(root.path()).mkpath(QStringLiteral("Zimrel"));
        QFile out(root.path() + QStringLiteral("/Zimrel/Groot.txt"));
        if (!out.open(QIODevice::WriteOnly)
            || out.write(text.data(), qint64(text.size())) != qint64(text.size()))
            throw std::runtime_error("cannot write the benchmark's note");
        const QByteArray lineEnds(20'000'000, '\n');
        QFile ends(root.path() + QStringLiteral("/Zimrel/Regeleinden.txt"));
        if (!ends.open(QIODevice::WriteOnly) || ends.write(lineEnds) != lineEnds.size())
            throw std::runtime_error("cannot write the benchmark's note");
    }
};

LargeNote &largeNote()
{
    static LargeNote note;
    return note;
}

// A text area of the same kind and size as the note window's, alone on screen.
forms::TMemo *bareMemo = nullptr;

// Shown and loaded, as a click in the main window's list does it, until the
// window has drawn the text.
void openNote()
{
    unit1::SelectedNote = "Groot";
    unit3::Form3->Show();
    unit3::Form3->loadNote();
    QCoreApplication::processEvents();
}

void setBareText()
{
    bareMemo->SetText({});
    bareMemo->SetText(largeNote().text);
    QCoreApplication::processEvents();
}

// Both benchmarks do both, one after the other, and time only their own: the
// two then meet the same state of memory, whichever runs first.
void OpenNoteInNoteWindow(benchmark::State &state)
{
    for (auto _ : state) {
        openNote();
        state.PauseTiming();
        setBareText();
        state.ResumeTiming();
    }
    if (unit3::Form3->Memo1->document()->blockCount() != 200'001)
        state.SkipWithError("the note did not load whole");
}

void SetTextInBareTextArea(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        openNote();
        state.ResumeTiming();
        setBareText();
    }
}

void RefuseNoteOfLineEnds(benchmark::State &state)
{
    for (auto _ : state) {
        unit1::SelectedNote = "Regeleinden";
        unit3::Form3->Show();
        try {
            unit3::Form3->loadNote();
            state.SkipWithError("the note was not refused");
        } catch (const store::EInOutError &) {
        }
        QCoreApplication::processEvents();
    }
}

void GivesBackAsSet(benchmark::State &state)
{
    const std::string &text = largeNote().text;
    for (auto _ : state) {
        if (!forms::TMemo::givesBackAsSet(text))
            state.SkipWithError("the text would not come back as set");
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

// What the check spares: the text read back from a text area that holds it.
void TextOfBareTextArea(benchmark::State &state)
{
    const std::string &text = largeNote().text;
    if (bareMemo->document()->blockCount() != 200'001)
        setBareText();
    for (auto _ : state)
        benchmark::DoNotOptimize(bareMemo->Text());
    if (bareMemo->Text() != text)
        state.SkipWithError("the text area gave another text back");
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

// The machine may be busy with other work: the median of several runs, and the
// processor time beside the time on the clock.
BENCHMARK(OpenNoteInNoteWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(SetTextInBareTextArea)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(RefuseNoteOfLineEnds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(GivesBackAsSet)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(TextOfBareTextArea)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    forms::TApplication application(argc, argv);
    largeNote();
    app::startUp();
    forms::TMemo memo;
    memo.resize(534, 352);
    memo.show();
    bareMemo = &memo;
    // Whichever ran first would also pay for the memory the process has not
    // yet taken from the system: both warm up before either is timed.
    for (int i = 0; i < 2; ++i) {
        openNote();
        setBareText();
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printRatio(kWindowBench, kBareBench, "under 1.2");
    reporter.printRatio(kCheckBench, kReadBackBench, "under 0.1");
    return 0;
}
