// A save killed at any moment: the note is always one whole text, never a mix
// or a cut, and the next run's first save leaves no temporary file of ours
// behind. A note written in place is whole, or else its old text is whole in
// the copy beside it.
#ifndef _WIN32

#include "NotesFolderTest.h"
#include "PosixProcess.h"

#include "store/NoteStore.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr int kKills = 300;

// The seed of the kills' moments: ZIMREL_KILL_SEED's to replay a run (as
// nearly as the machine's timing allows), a fresh one otherwise; none when
// the variable holds no number.
std::optional<std::uint32_t> killSeed()
{
    const char *given = std::getenv("ZIMREL_KILL_SEED");
    if (given == nullptr)
        return std::random_device{}();
    std::uint32_t seed = 0;
    const char *end = given + std::strlen(given);
    const auto [stop, error] = std::from_chars(given, end, seed);
    if (error != std::errc() || stop != end || stop == given)
        return std::nullopt;
    return seed;
}

class KillTest : public NotesFolderTest {
protected:
    // Kills savers of the note "a" at random moments. `inPlace`: the note has a
    // second name, b.txt, so that every save writes it in place.
    void killSaves(bool inPlace);
};

void KillTest::killSaves(bool inPlace)
{
    // Texts of different sizes, so that a cut or a mix would show.
    std::vector<std::string> texts = {
        "kort",
        std::string(64 << 10, 'm'),
        std::string(1 << 20, 'l'),
    };
    // In place a large text, so that kills land while the note itself is
    // written as well, not only while its copy is made.
    if (inPlace)
        texts.push_back(std::string(4 << 20, 'g'));
    std::set<std::string> whole;
    for (const std::string &text : texts)
        whole.insert(text + "\r\n");
    store::WriteNoteFile(folder(), "a", texts[0], store::keepingNothing);
    std::set<std::string> names = {"a.txt"};
    if (inPlace) {
        std::filesystem::create_hard_link(notesPath() / "a.txt", notesPath() / "b.txt");
        names.insert("b.txt");
    }

    const std::optional<std::uint32_t> seed = killSeed();
    ASSERT_TRUE(seed) << "ZIMREL_KILL_SEED is no number: " << std::getenv("ZIMREL_KILL_SEED");
    std::cout << "Kill moments from ZIMREL_KILL_SEED=" << *seed << "\n";
    RecordProperty("KillSeed", std::to_string(*seed));
    // Every failure below names the seed too.
    SCOPED_TRACE("ZIMREL_KILL_SEED=" + std::to_string(*seed));
    std::mt19937 random(*seed);
    // Up to a few saves' time, so that kills land everywhere in a save.
    std::uniform_int_distribution<long> delay(0, inPlace ? 60'000'000 : 20'000'000);
    int leftOver = 0;
    int cut = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t saver = ::fork();
        if (saver == 0) {
            for (std::size_t save = 0;; ++save)
                store::WriteNoteFile(folder(), "a", texts[save % texts.size()],
                                     store::keepingNothing);
        }
        const timespec wait{0, delay(random)};
        ::nanosleep(&wait, nullptr);
        ::kill(saver, SIGKILL);
        int status = 0;
        ::waitpid(saver, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saver stopped by itself at kill " << kill << ", status " << status;

        if (inPlace) {
            // Killed part-way through the note, the copy beside it holds the
            // old text whole; the user finds it listed and removes it.
            const bool copied = namesIn().contains("a~.txt");
            ASSERT_TRUE(whole.contains(bytesOf("a.txt"))
                        || (copied && whole.contains(bytesOf("a~.txt"))))
                << "kill " << kill << " cut the note and left no whole copy";
            ASSERT_EQ(std::filesystem::hard_link_count(notesPath() / "a.txt"), 2u);
            leftOver += copied ? 1 : 0;
            if (!whole.contains(bytesOf("a.txt"))) {
                // The user puts the old text back from the copy (in place, as
                // the note has two names): the next save must start from a
                // whole note for its own copy to be whole.
                ++cut;
                std::ofstream(notesPath() / "a.txt", std::ios::binary | std::ios::trunc)
                    << bytesOf("a~.txt");
            }
            std::filesystem::remove(notesPath() / "a~.txt");
        } else {
            ASSERT_TRUE(whole.contains(bytesOf("a.txt"))) << "kill " << kill << " cut the note";
            for (const std::string &name : namesIn())
                leftOver += name.starts_with(".zimrel-") ? 1 : 0;
        }
        // The next save is the next run's, as the program is started again
        // after a kill: its first save into the folder tidies it. Every tenth
        // round that is another note's save in the same folder.
        const std::string title = kill % 10 == 0 ? "c" : "a";
        const std::string &text = texts[static_cast<std::size_t>(kill) % texts.size()];
        ASSERT_EQ(inChild([&] {
                      return outcomeOf([&] {
                          store::WriteNoteFile(folder(), title, text, store::keepingNothing);
                      });
                  }),
                  "ok");
        std::set<std::string> expected = names;
        if (namesIn().contains("c.txt"))
            expected.insert("c.txt");
        ASSERT_EQ(namesIn(), expected) << "after the save that followed kill " << kill;
        if (inPlace) {
            ASSERT_EQ(bytesOf("b.txt"), bytesOf("a.txt")) << "after kill " << kill;
        }
    }
    // Not a condition: how many kills fell where a file of the save was left.
    RecordProperty("KillsThatLeftAFile", leftOver);
    std::cout << kKills << " kills survived; " << leftOver
              << (inPlace ? " left the copy of the old text beside the note, " + std::to_string(cut)
                                + " of them with the note cut\n"
                          : std::string(" left a temporary file that the next run removed\n"));
}

TEST_F(KillTest, KilledSavesLeaveOneWholeTextAndNothingAfterTheNextSave)
{
    killSaves(false);
}

TEST_F(KillTest, KilledSavesInPlaceLeaveTheNoteOrItsOldCopyWhole)
{
    killSaves(true);
}

} // namespace

#endif
