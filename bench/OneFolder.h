#pragma once

// One folder that holds every note, as someone who never files notes away has
// it, and its floor: the folder read once with readdir, counting the files.
// Listing such a folder must grow with the number of notes, not faster.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace bench {

// `notes` empty notes in `folder`, each file name `nameBytes` long with its
// ".txt" ("notitie 17 xxx...x.txt"), so that longer names fill more of each
// block the kernel hands over. Listing reads no note; empty files take no
// blocks, which makes them quick to make and to remove.
inline void fillOneFolder(const std::filesystem::path &folder, int notes, std::size_t nameBytes)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < notes; ++i) {
        std::string name = "notitie " + std::to_string(i) + ' ';
        name.resize(nameBytes - 4, 'x');
        name += ".txt";
        const int fd =
            ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

// The floor: every entry of the folder read once with plain readdir.
inline long countFilesIn(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    long files = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++files;
    }
    ::closedir(dir);
    return files;
}

// The page faults the process takes from its construction to the end of the
// benchmark's loop, reported per round as the counter "faults": a rebuild of a
// list that keeps its buffers takes next to none, one that takes fresh memory
// each time takes one for every page it fills.
class FaultCounter {
public:
    explicit FaultCounter(benchmark::State &state) : state_(state), before_(faults()) {}
    ~FaultCounter()
    {
        state_.counters["faults"] =
            benchmark::Counter(double(faults() - before_), benchmark::Counter::kAvgIterations);
    }
    FaultCounter(const FaultCounter &) = delete;
    FaultCounter &operator=(const FaultCounter &) = delete;

private:
    static long faults()
    {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    }

    benchmark::State &state_;
    long before_;
};

} // namespace bench
