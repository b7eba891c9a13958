// How the note store copes with many notes and with large ones: listing a
// folder of tens of thousands of notes, listing one folder of 100,000 and
// 200,000 notes beside a plain readdir of it, reading and saving a 20 MB note,
// saving a small note in a folder of 200,000 beside the same save in an empty
// folder, deleting a note. The ratios to the floor are printed at the end.

#include "OneFolder.h"
#include "RatioReporter.h"
#include "ScratchFolder.h"

#include "store/NoteReading.h"
#include "store/NoteStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

using bench::ScratchFolder;

// 200,000 lines of about 100 bytes: a 20 MB note.
std::string largeNoteText()
{
    const std::string line(98, 'x');
    std::string text;
    text.reserve(200'000 * (line.size() + 2));
    for (int i = 0; i < 200'000; ++i)
        text.append(line).append("\r\n");
    return text;
}

void ListManyNotes(benchmark::State &state)
{
    const int notes = static_cast<int>(state.range(0));
    ScratchFolder scratch("list");
    // A tenth of the notes sit in subfolders, as people who file notes do.
    for (int i = 0; i < notes; ++i) {
        const fs::path folder =
            i % 10 == 0 ? scratch.path() / ("map" + std::to_string(i % 50)) : scratch.path();
        fs::create_directories(folder);
        std::ofstream(folder / ("notitie " + std::to_string(i) + ".txt")) << "tekst\r\n";
    }
    for (auto _ : state) {
        auto titles = store::ListNoteTitles(scratch.folder()).strings();
        benchmark::DoNotOptimize(titles);
    }
    state.SetItemsProcessed(state.iterations() * notes);
}
BENCHMARK(ListManyNotes)->Arg(1'000)->Arg(30'000)->Unit(benchmark::kMillisecond);

// One folder of `notes` notes with names of `nameBytes`, made once per size
// when a benchmark first needs it and removed at the end.
const ScratchFolder &oneFolderOf(int notes, int nameBytes)
{
    static std::map<std::pair<int, int>, std::unique_ptr<ScratchFolder>> folders;
    std::unique_ptr<ScratchFolder> &scratch = folders[{notes, nameBytes}];
    if (!scratch) {
        scratch = std::make_unique<ScratchFolder>("one-" + std::to_string(notes) + "-"
                                                  + std::to_string(nameBytes));
        bench::fillOneFolder(scratch->path(), notes, std::size_t(nameBytes));
    }
    return *scratch;
}

void ListOneFolder(benchmark::State &state)
{
    const int notes = int(state.range(0));
    const ScratchFolder &scratch = oneFolderOf(notes, int(state.range(1)));
    std::size_t listed = 0;
    // Rebuilt as the main window does it, each list in the room of the one
    // before; one listing first, so that the rounds count what a rebuild
    // faults.
    store::NoteTitles titles = store::ListNoteTitles(scratch.folder());
    const bench::FaultCounter faults(state);
    for (auto _ : state) {
        titles = store::ListNoteTitles(scratch.folder(), std::move(titles));
        benchmark::DoNotOptimize(listed = titles.size());
    }
    if (listed != std::size_t(notes))
        state.SkipWithError("the list does not hold every note");
}

void ReaddirOneFolder(benchmark::State &state)
{
    const int notes = int(state.range(0));
    const ScratchFolder &scratch = oneFolderOf(notes, int(state.range(1)));
    long files = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(files = bench::countFilesIn(scratch.folder()));
    if (files != notes)
        state.SkipWithError("the walk missed files");
}

// Notes, bytes of each file name.
constexpr std::pair<int, int> kOneFolderSizes[] = {
    {100'000, 60}, {200'000, 60}, {100'000, 250}, {200'000, 250}};

void oneFolderSizes(benchmark::internal::Benchmark *bench)
{
    for (const auto &[notes, nameBytes] : kOneFolderSizes)
        bench->Args({notes, nameBytes});
    bench->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(ListOneFolder)->Apply(oneFolderSizes);
BENCHMARK(ReaddirOneFolder)->Apply(oneFolderSizes);

// Argument 1: with the stamp that the note window takes of what it loaded
// (a digest of every byte read).
void ReadLargeNote(benchmark::State &state)
{
    ScratchFolder scratch("read");
    const std::string text = largeNoteText();
    store::WriteNoteFile(scratch.folder(), "groot", text, store::keepingNothing);
    store::NoteStamp stamp;
    for (auto _ : state) {
        std::string loaded;
        if (state.range(0) != 0)
            store::ReadNoteFile(scratch.folder(), "groot", loaded, stamp);
        else
            store::ReadNoteText(scratch.folder(), "groot", loaded);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ReadLargeNote)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Argument 1: as the note window saves on close, against the stamp of what it
// loaded (the file replaced is compared with it); 0: over whatever is there.
void WriteLargeNote(benchmark::State &state)
{
    ScratchFolder scratch("write");
    const std::string text = largeNoteText();
    store::WriteNoteFile(scratch.folder(), "groot", text, store::keepingNothing);
    store::NoteStamp stamp;
    std::string loaded;
    store::ReadNoteFile(scratch.folder(), "groot", loaded, stamp);
    for (auto _ : state) {
        if (state.range(0) != 0)
            store::WriteNoteFile(scratch.folder(), "groot", text, stamp, "conflict");
        else
            store::WriteNoteFile(scratch.folder(), "groot", text, store::keepingNothing);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(WriteLargeNote)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Deleting a note: each round a small note is saved (not timed) and deleted.
void DeleteNote(benchmark::State &state)
{
    ScratchFolder scratch("delete");
    for (auto _ : state) {
        store::WriteNoteFile(scratch.folder(), "weg", "tekst", store::keepingNothing);
        store::NoteStamp stamp;
        std::string loaded;
        store::ReadNoteFile(scratch.folder(), "weg", loaded, stamp);
        const auto start = std::chrono::steady_clock::now();
        store::DeleteNoteFile(scratch.folder(), "weg", stamp, "conflict");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(DeleteNote)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Saving a small note in a folder of `notes` (0: an empty folder, the floor):
// a save touches the note and its folder's entry, and must not cost more in a
// folder of many notes.
void SaveInOneFolder(benchmark::State &state)
{
    const int notes = int(state.range(0));
    std::unique_ptr<ScratchFolder> empty;
    const ScratchFolder *scratch = nullptr;
    if (notes == 0) {
        empty = std::make_unique<ScratchFolder>("save-empty");
        scratch = empty.get();
    } else {
        scratch = &oneFolderOf(notes, 60);
    }
    const std::string text = "boodschappen\r\nbrood\r\nmelk\r\n";
    for (auto _ : state)
        store::WriteNoteFile(scratch->folder(), "bewaard", text, store::keepingNothing);
    // The folder of many notes is shared with the listing's benchmarks.
    fs::remove(scratch->path() / "bewaard.txt");
}
BENCHMARK(SaveInOneFolder)
    ->Arg(0)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto &[notes, nameBytes] : kOneFolderSizes) {
        const std::string size = std::to_string(notes) + "/" + std::to_string(nameBytes);
        reporter.printRatio("ListOneFolder/" + size, "ReaddirOneFolder/" + size, "at most 1.5");
    }
    reporter.printRatio("SaveInOneFolder/200000", "SaveInOneFolder/0", "about 1");
    return 0;
}
