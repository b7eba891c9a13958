// Two or three runs of the program saving one hard-linked note (written in
// place) again and again, each reading it before every save, as a user who
// goes on editing in each: no text a save reported saved is ever lost. It is
// the note, a listed note kept beside it, or the text a later save read and
// wrote over. Also on a file system whose times are whole seconds, where a
// stamp alone cannot tell two writes apart. ZIMREL_INSTANCES_SECONDS sets how
// long each case runs (a few seconds unless set).
#ifndef _WIN32
#include "NotesFolderTest.h"
#include "PosixProcess.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

int secondsToRun()
{
    const char *set = std::getenv("ZIMREL_INSTANCES_SECONDS");
    const int seconds = set != nullptr ? std::atoi(set) : 0;
    return seconds > 0 ? seconds : 3;
}

// A small ext4 of 128-byte inodes (times in whole seconds) mounted at `at`,
// in a mount namespace of this process's own; why not, or an empty string.
std::string mountWholeSecondFileSystem(const fs::path &at)
{
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("no private mount namespace: ") + std::strerror(errno);
    const fs::path image = at.parent_path() / "whole-seconds.img";
    fs::create_directories(at);
    const std::string command = "mkfs.ext4 -q -F -I 128 -O ^has_journal '" + image.string()
                                + "' 32M >/dev/null 2>&1 && mount -o loop '" + image.string()
                                + "' '" + at.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return "cannot make and mount a small ext4 with 128-byte inodes";
    return {};
}

class InstancesTest : public NotesFolderTest, public ::testing::WithParamInterface<int> {
protected:
    // Runs `instances` savers for the set time; returns "" or why it was skipped,
    // and checks that nothing was lost.
    std::string run(int instances, bool wholeSeconds)
    {
        return inChild([&]() -> std::string {
            try {
                return runHere(instances, wholeSeconds);
            } catch (const std::exception &error) {
                return std::string("failed: ") + error.what();
            }
        });
    }

    std::string runHere(int instances, bool wholeSeconds)
    {
        {
            if (wholeSeconds) {
                if (std::string why = mountWholeSecondFileSystem(notesPath()); !why.empty())
                    return "skip: " + why;
            }
            fs::create_directories(notesPath());
            std::ofstream(notesPath() / "Plan.txt", std::ios::binary) << "begin\r\n";
            fs::create_hard_link(notesPath() / "Plan.txt", notesPath() / "tweede.txt");
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::seconds(secondsToRun());
            std::vector<pid_t> savers;
            for (int instance = 0; instance < instances; ++instance) {
                const pid_t saver = ::fork();
                if (saver == 0) {
                    // Each successful save: the text it read, a tab, the text it wrote.
                    std::ofstream log(root() / ("saves-" + std::to_string(instance)));
                    for (int save = 0; std::chrono::steady_clock::now() < until; ++save) {
                        // The same size every time: only the bytes tell.
                        char mine[32];
                        std::snprintf(mine, sizeof mine, "%d-%06d", instance, save);
                        try {
                            store::NoteStamp loaded;
                            std::string text;
                            store::ReadNoteFile(folder(), "Plan", text, loaded);
                            store::WriteNoteFile(folder(), "Plan", mine, loaded, "conflict");
                            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                                text.pop_back();
                            log << text << '\t' << mine << '\n' << std::flush;
                        } catch (const store::EInOutError &) {
                            // In use: the text stays in its window.
                        }
                    }
                    ::_exit(0);
                }
                savers.push_back(saver);
            }
            for (const pid_t saver : savers)
                ::waitpid(saver, nullptr, 0);

            std::set<std::string> held;
            for (const auto &entry : fs::directory_iterator(notesPath())) {
                if (!entry.is_regular_file())
                    continue; // lost+found
                std::ifstream in(entry.path(), std::ios::binary);
                held.insert(std::string(std::istreambuf_iterator<char>(in), {}));
            }
            std::map<std::string, bool> saved; // a saved text, and whether a save read it
            for (int instance = 0; instance < instances; ++instance) {
                std::ifstream log(root() / ("saves-" + std::to_string(instance)));
                std::string line;
                while (std::getline(log, line, '\n')) {
                    const std::size_t tab = line.find('\t');
                    saved.try_emplace(line.substr(tab + 1), false);
                    saved[line.substr(0, tab)] = true;
                }
            }
            std::ostringstream lost;
            int count = 0;
            for (const auto &[text, read] : saved) {
                if (!read && !held.contains(text + "\r\n")) {
                    ++count;
                    if (count <= 5)
                        lost << ' ' << text;
                }
            }
            std::cout << instances << " instances, " << saved.size() << " saves, " << count
                      << " lost, " << held.size() << " files" << std::endl;
            if (saved.size() < 10)
                return "too few saves: " + std::to_string(saved.size());
            if (count != 0)
                return std::to_string(count) + " of " + std::to_string(saved.size())
                       + " saved texts lost:" + lost.str();
            return "ok";
        }
    }
};

TEST_P(InstancesTest, SavingOneHardLinkedNoteLosesNothing)
{
    EXPECT_EQ(run(GetParam(), false), "ok");
}

TEST_P(InstancesTest, SavingOneHardLinkedNoteLosesNothingWithWholeSecondTimes)
{
    const std::string outcome = run(GetParam(), true);
    if (outcome.starts_with("skip: "))
        GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, "ok");
}

INSTANTIATE_TEST_SUITE_P(Instances, InstancesTest, ::testing::Values(2, 3),
                         [](const auto &info) { return std::to_string(info.param); });

} // namespace
#endif
