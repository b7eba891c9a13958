// How fast the main window rebuilds its list (ShowNotes) from a notes folder of
// 1,000, 10,000 and 100,000 notes in 100 subfolders, and from one folder of
// 100,000 and 200,000 notes with names of 60 and 250 bytes, next to the floor:
// a walk of the same tree with readdir that only counts the files. ShowNotes
// is timed until the list has been drawn anew. The ratios are printed at the end.
//   cmake --build build --target benchmarks && build/bench/zimrel_mainwindow_bench

#include "OneFolder.h"
#include "RatioReporter.h"
#include "ScratchFolder.h"

#include "app/LargePages.h"
#include "app/StartUp.h"
#include "app/unit1.h"
#include "forms/TApplication.h"

#include <QCoreApplication>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;

// localappdata/Zimrel holding `notes` notes in 100 subfolders, or with
// `nameBytes` all in the notes folder itself with names of that many bytes;
// made once per size, when a benchmark first needs it, in a scratch folder of
// its own.
class NotesTree {
public:
    explicit NotesTree(int notes, int nameBytes = 0)
        : root_("tree-" + std::to_string(notes) + "-" + std::to_string(nameBytes))
    {
        if (nameBytes > 0) {
            bench::fillOneFolder(notes_(), notes, std::size_t(nameBytes));
            return;
        }
        for (int folder = 0; folder < kFolders; ++folder) {
            const fs::path path = notes_() / ("map" + std::to_string(folder));
            fs::create_directories(path);
            for (int i = 0; i < notes / kFolders; ++i)
                std::ofstream(path / ("notitie " + std::to_string(i) + ".txt")) << "tekst\r\n";
        }
    }
    std::string localAppData() const { return root_.path().string(); }
    std::string notes() const { return notes_().string(); }

private:
    fs::path notes_() const { return root_.path() / "Zimrel"; }
    bench::ScratchFolder root_;
};

NotesTree &treeOf(int notes, int nameBytes = 0)
{
    static std::map<std::pair<int, int>, std::unique_ptr<NotesTree>> trees;
    std::unique_ptr<NotesTree> &tree = trees[{notes, nameBytes}];
    if (!tree)
        tree = std::make_unique<NotesTree>(notes, nameBytes);
    return *tree;
}

// The floor: every entry of the tree read once, folders entered by d_type.
long countFiles(int at, const char *name)
{
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR *dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return 0;
    }
    long files = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type == DT_DIR)
            files += countFiles(::dirfd(dir), entry->d_name);
        else
            ++files;
    }
    ::closedir(dir);
    return files;
}

void showNotesOf(benchmark::State &state, const NotesTree &tree, int notes)
{
    ::setenv("localappdata", tree.localAppData().c_str(), 1);
    // One rebuild first, so that the rounds count what a rebuild faults.
    unit1::Form1->ShowNotes();
    const bench::FaultCounter faults(state);
    for (auto _ : state) {
        unit1::Form1->ShowNotes();
        unit1::Form1->ListBox1->repaint();
    }
    if (unit1::Form1->ListBox1->Count() != notes)
        state.SkipWithError("the list does not hold every note");
}

void walkOf(benchmark::State &state, const NotesTree &tree, int notes)
{
    const std::string folder = tree.notes();
    long files = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(files = countFiles(AT_FDCWD, folder.c_str()));
    if (files != notes)
        state.SkipWithError("the walk missed files");
}

void ShowNotes(benchmark::State &state)
{
    const int notes = int(state.range(0));
    showNotesOf(state, treeOf(notes), notes);
}

void ReaddirWalk(benchmark::State &state)
{
    const int notes = int(state.range(0));
    walkOf(state, treeOf(notes), notes);
}

// Arguments: notes, bytes of each file name.
void ShowNotesOneFolder(benchmark::State &state)
{
    const int notes = int(state.range(0));
    showNotesOf(state, treeOf(notes, int(state.range(1))), notes);
}

void ReaddirOneFolder(benchmark::State &state)
{
    const int notes = int(state.range(0));
    walkOf(state, treeOf(notes, int(state.range(1))), notes);
}

void sizes(benchmark::internal::Benchmark *bench)
{
    bench->Arg(1'000)->Arg(10'000)->Arg(100'000);
    bench->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
}
BENCHMARK(ShowNotes)->Apply(sizes);
BENCHMARK(ReaddirWalk)->Apply(sizes);

constexpr const char *kOneFolderSizes[] = {"100000/60", "200000/60", "100000/250", "200000/250"};

void oneFolderSizes(benchmark::internal::Benchmark *bench)
{
    bench->Args({100'000, 60})->Args({200'000, 60})->Args({100'000, 250})->Args({200'000, 250});
    bench->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
}
BENCHMARK(ShowNotesOneFolder)->Apply(oneFolderSizes);
BENCHMARK(ReaddirOneFolder)->Apply(oneFolderSizes);

} // namespace

int main(int argc, char **argv)
{
    app::allocateOnLargePages();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    forms::TApplication application(argc, argv);
    // Started on the smallest tree, not on the notes of whoever runs it.
    ::setenv("localappdata", treeOf(1'000).localAppData().c_str(), 1);
    app::startUp();
    unit1::Form1->Show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char *notes : {"1000", "10000", "100000"})
        reporter.printRatio(std::string("ShowNotes/") + notes, std::string("ReaddirWalk/") + notes,
                            "at most 1.5");
    for (const char *size : kOneFolderSizes)
        reporter.printRatio(std::string("ShowNotesOneFolder/") + size,
                            std::string("ReaddirOneFolder/") + size, "at most 1.7");
    return 0;
}
