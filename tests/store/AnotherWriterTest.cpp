// Another program writes the note while a save or a delete of it runs: at
// every step of it (the store calls a seam between its steps), and, without
// the seam, at whatever moment a second process happens to write. Its bytes
// are never lost: afterwards they are the note, or a listed note kept beside it.
#ifndef _WIN32
#include "NotesFolderTest.h"
#include "PosixProcess.h"

#include "store/StepSeam.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr char kLabel[] = "conflict";

enum class Way { Replace, InPlace };
enum class Act { Save, Delete };
enum class Write { ByRename, InPlace };

struct Scenario {
    const char *name;
    Way way;
    Act act;
    Write write;
};

void PrintTo(const Scenario &scenario, std::ostream *out)
{
    *out << scenario.name;
}

const Scenario kScenarios[] = {
    {"SaveOtherRenames", Way::Replace, Act::Save, Write::ByRename},
    {"SaveOtherWritesInPlace", Way::Replace, Act::Save, Write::InPlace},
    {"SaveInPlaceOtherRenames", Way::InPlace, Act::Save, Write::ByRename},
    {"SaveInPlaceOtherWritesInPlace", Way::InPlace, Act::Save, Write::InPlace},
    {"DeleteOtherRenames", Way::Replace, Act::Delete, Write::ByRename},
    {"DeleteOtherWritesInPlace", Way::Replace, Act::Delete, Write::InPlace},
};

// What another program does to the note: in a process of its own.
void otherWrites(const fs::path &note, const std::string &bytes, Write write)
{
    const std::string outcome = inChild([&] {
        if (write == Write::ByRename) {
            const fs::path temp = note.parent_path() / ".sync-temp";
            std::ofstream(temp, std::ios::binary) << bytes;
            fs::rename(temp, note);
        } else {
            // Into the file at the note's name, made anew where none is.
            const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())
                || ::ftruncate(fd, off_t(bytes.size())) != 0)
                return std::string("cannot write");
            ::close(fd);
        }
        return std::string("done");
    });
    ASSERT_EQ(outcome, "done");
}

class AnotherWriterTest : public NotesFolderTest, public ::testing::WithParamInterface<Scenario> {
protected:
    ~AnotherWriterTest() override { store::onStep = nullptr; }

    void prepare(Way way)
    {
        fs::remove_all(notesPath());
        put("Plan.txt", "oud\r\n");
        if (way == Way::InPlace)
            fs::create_hard_link(notesPath() / "Plan.txt", notesPath() / "tweede naam.txt");
        std::string text;
        loaded_ = store::NoteStamp();
        store::ReadNoteFile(folder(), "Plan", text, loaded_);
    }

    void act(Act act)
    {
        if (act == Act::Save)
            store::WriteNoteFile(folder(), "Plan", "mijn tekst", loaded_, kLabel);
        else
            store::DeleteNoteFile(folder(), "Plan", loaded_, kLabel);
    }

    // Whether `bytes` are the note's or those of a listed note kept beside it.
    ::testing::AssertionResult heldSomewhere(const std::string &bytes) const
    {
        std::string listed;
        for (const std::string &title : store::ListNoteTitles(folder()).strings()) {
            std::string text;
            store::ReadNoteText(folder(), title, text);
            if (bytesOf(title + ".txt") == bytes)
                return ::testing::AssertionSuccess();
            listed += " \"" + title + "\"";
        }
        return ::testing::AssertionFailure() << "\"" << bytes << "\" is in none of" << listed;
    }

    store::NoteStamp loaded_;
};

TEST_P(AnotherWriterTest, WriteAtEveryStepIsKept)
{
    const Scenario &scenario = GetParam();
    // The steps this act takes, as the store names them.
    std::vector<std::string> steps;
    prepare(scenario.way);
    store::onStep = [&steps](std::string_view step) { steps.emplace_back(step); };
    act(scenario.act);
    store::onStep = nullptr;
    ASSERT_GE(steps.size(), 2u);

    for (std::size_t at = 0; at < steps.size(); ++at) {
        SCOPED_TRACE("another program writes after the step \"" + steps[at] + "\"");
        prepare(scenario.way);
        const std::string other = "van de telefoon, na " + steps[at] + "\r\n";
        std::size_t step = 0;
        store::onStep = [&](std::string_view) {
            if (step++ == at)
                otherWrites(notesPath() / "Plan.txt", other, scenario.write);
        };
        // A save in place may fail when the note changes under it (in use):
        // the user's text then stays in the window, and the other's bytes here.
        const int code = errorCodeOf([&] { act(scenario.act); });
        store::onStep = nullptr;
        EXPECT_TRUE(heldSomewhere(other));
        if (scenario.way == Way::Replace) {
            EXPECT_EQ(code, 0);
        } else {
            EXPECT_TRUE(code == 0 || code == 5) << code;
        }
        if (scenario.act == Act::Save && code == 0) {
            EXPECT_TRUE(heldSomewhere("mijn tekst\r\n") || bytesOf("Plan.txt") == other);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AnotherWriterTest, ::testing::ValuesIn(kScenarios),
                         [](const auto &info) { return std::string(info.param.name); });

// A save killed between taking the note's place and judging what it took
// away leaves that under a hidden name of its own: another program's version
// that arrived just before the exchange. The next run, saving any note of the
// folder, compares it with what stands at the note's name and keeps it.
TEST_F(AnotherWriterTest, VersionLeftByAKilledSaveIsKeptByTheNextRun)
{
    for (const char *killedAt : {"exchanged", "moved aside"}) {
        SCOPED_TRACE(killedAt);
        const bool deleting = std::string(killedAt) == "moved aside";
        prepare(Way::Replace);
        put("Ander.txt", "ander\r\n");
        const std::string other = "van de telefoon\r\n";
        const std::string outcome = inChild([&] {
            store::onStep = [&](std::string_view step) {
                if (step == (deleting ? "looked" : "judged"))
                    otherWrites(notesPath() / "Plan.txt", other, Write::InPlace);
                if (step == killedAt)
                    ::_exit(0);
            };
            act(deleting ? Act::Delete : Act::Save);
            return std::string("not killed");
        });
        ASSERT_EQ(outcome, "");
        ASSERT_FALSE(heldSomewhere(other));
        // The next run.
        ASSERT_EQ(inChild([&] {
                      store::NoteStamp stamp;
                      std::string text;
                      store::ReadNoteFile(folder(), "Ander", text, stamp);
                      return outcomeOf(
                          [&] { store::WriteNoteFile(folder(), "Ander", "nieuw", stamp, kLabel); });
                  }),
                  "ok");
        EXPECT_TRUE(heldSomewhere(other));
        for (const std::string &name : namesIn())
            EXPECT_FALSE(name.starts_with(".zimrel-")) << name;
    }
}

// Without the seam: a second process writes once, at a moment of its own
// within the save, again and again. Where the file system exchanges two names
// in one step, no moment loses its bytes.
using SecondProcessTest = NotesFolderTest;

TEST_F(SecondProcessTest, WriteAtAnyMomentIsKept)
{
    std::mt19937 random(25);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(notesPath());
        // A note of some size, so that the save takes long enough to meet.
        put("Plan.txt", std::string(200'000, 'o') + "\r\n");
        store::NoteStamp loaded;
        std::string text;
        store::ReadNoteFile(folder(), "Plan", text, loaded);
        const std::string other = "ander " + std::to_string(round) + "\r\n";
        const auto delay = std::chrono::microseconds(random() % 3000);
        const bool byRename = round % 2 == 0;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::this_thread::sleep_for(delay);
            const fs::path note = notesPath() / "Plan.txt";
            if (byRename) {
                const fs::path temp = notesPath() / ".sync-temp";
                std::ofstream(temp, std::ios::binary) << other;
                ::rename(temp.c_str(), note.c_str());
            } else {
                const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT, 0644);
                const bool wrote =
                    fd >= 0 && ::pwrite(fd, other.data(), other.size(), 0) == ssize_t(other.size())
                    && ::ftruncate(fd, off_t(other.size())) == 0;
                ::_exit(wrote ? 0 : 1);
            }
            ::_exit(0);
        }
        const bool deleting = round % 3 == 2;
        if (deleting)
            store::DeleteNoteFile(folder(), "Plan", loaded, kLabel);
        else
            store::WriteNoteFile(folder(), "Plan", std::string(300'000, 'm'), loaded, kLabel);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        bool found = false;
        for (const std::string &title : store::ListNoteTitles(folder()).strings())
            found = found || bytesOf(title + ".txt") == other;
        EXPECT_TRUE(found) << (deleting ? "delete" : "save") << ", other after " << delay.count()
                           << " us";
    }
}

} // namespace
#endif
