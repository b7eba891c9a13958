// How the note store copes with many notes and with large ones: listing a
// folder of tens of thousands of notes, reading and saving a 20 MB note.

#include "store/NoteStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A notes folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string &name)
        : path_(fs::temp_directory_path() / ("zimrel-bench-" + name))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    std::string folder() const { return path_.string() + "/"; }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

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
        const fs::path folder = i % 10 == 0 ? scratch.path() / ("map" + std::to_string(i % 50))
                                            : scratch.path();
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

// Argument 1: with the stamp that the note window takes of what it loaded
// (a digest of every byte read).
void ReadLargeNote(benchmark::State &state)
{
    ScratchFolder scratch("read");
    const std::string text = largeNoteText();
    store::WriteNoteFile(scratch.folder(), "groot", text);
    store::NoteStamp stamp;
    for (auto _ : state) {
        std::string loaded;
        loaded.reserve(text.size());
        store::ReadNoteFile(
            scratch.folder(), "groot",
            [&loaded](std::string_view line) { loaded.append(line).append("\r\n"); },
            state.range(0) != 0 ? &stamp : nullptr);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ReadLargeNote)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void WriteLargeNote(benchmark::State &state)
{
    ScratchFolder scratch("write");
    const std::string text = largeNoteText();
    for (auto _ : state)
        store::WriteNoteFile(scratch.folder(), "groot", text);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(WriteLargeNote)->Unit(benchmark::kMillisecond);

} // namespace
