// Links between folders: every real folder is walked once, whatever number of
// paths lead to it, and the system's own pseudo file systems are never walked;
// a note that is a link is saved through it.
#ifndef _WIN32

#include "NotesFolderTest.h"

#include "store/FolderWalk.h"
#include "store/NoteStore.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

class FolderLinksTest : public NotesFolderTest {
protected:
    // The listing of the notes folder: its titles and how many folders it read.
    struct Walk {
        std::vector<std::string> titles;
        std::size_t folders = 0;
    };
    Walk walk(const std::string &notes) const
    {
        store::FolderWalk listing(notes);
        const std::size_t folders = listing.foldersWalked();
        return {listing.takeTitles().strings(), folders};
    }
};

// Two links in every folder lead to the next one: 2^18 paths to the deepest,
// and each folder is still walked once, under the first path in list order.
TEST_F(FolderLinksTest, ConvergingLinksWalkEachFolderOnce)
{
    constexpr int kLevels = 18;
    fs::create_directories(notesPath());
    for (int level = 1; level <= kLevels; ++level) {
        const fs::path here = root() / ("niveau" + std::to_string(level));
        fs::create_directories(here);
        std::ofstream(here / "n.txt") << level;
        if (level < kLevels) {
            const std::string next = "../niveau" + std::to_string(level + 1);
            fs::create_directory_symlink(next, here / "a");
            fs::create_directory_symlink(next, here / "b");
        }
    }
    fs::create_directory_symlink("../niveau1", notesPath() / "a");
    fs::create_directory_symlink("../niveau1", notesPath() / "b");

    const Walk found = walk(folder());
    EXPECT_EQ(found.folders, std::size_t(kLevels + 1));
    ASSERT_EQ(found.titles.size(), std::size_t(kLevels));
    std::string deepest;
    for (int level = 1; level <= kLevels; ++level)
        deepest += "a\\";
    EXPECT_EQ(found.titles.front(), deepest + "n");
    EXPECT_EQ(found.titles.back(), "a\\n");
    EXPECT_EQ(loadedText(found.titles.front()), std::to_string(kLevels) + "\r\n");
}

TEST_F(FolderLinksTest, LoopsOfLinksEndAtTheFirstFolderMetAgain)
{
    put("a/n.txt");
    put("b/m.txt");
    fs::create_directory_symlink("../b", notesPath() / "a" / "naarB");
    fs::create_directory_symlink("../a", notesPath() / "b" / "naarA");
    fs::create_directory_symlink("../..", notesPath() / "b" / "omhoog");
    fs::create_directory_symlink("lus", notesPath() / "lus"); // a link to itself

    const Walk found = walk(folder());
    EXPECT_EQ(found.titles, (std::vector<std::string>{"a\\naarB\\m", "a\\n"}));
    // The notes folder, a, b (as a\naarB) and the temporary folder above.
    EXPECT_EQ(found.folders, 4u);
}

// A folder counts as walked only where its notes are listed: a path no title
// can take (a drive's name at the start) is not entered, so that "Werk",
// reached that way first, is still listed under its own name.
TEST_F(FolderLinksTest, PathsNoTitleCanTakeAreNotWalked)
{
    put("Werk/a.txt");
    put("D:oud/c.txt");
    fs::create_directory_symlink("Werk", notesPath() / "C:");
    fs::create_directory_symlink("../Werk", notesPath() / "D:oud" / "terug");

    const Walk found = walk(folder());
    EXPECT_EQ(found.titles, std::vector<std::string>{"Werk\\a"});
    // The notes folder and Werk.
    EXPECT_EQ(found.folders, 2u);
}

// The kernel's own folders hold no notes: never walked, however linked.
TEST_F(FolderLinksTest, LinksIntoSystemFoldersAreNotWalked)
{
    put("a.txt");
    const std::pair<const char *, const char *> links[] = {
        {"/proc", "processen"},
        {"/sys", "systeem"},
        {"/proc/self/fd", "bestanden"},
        {"/proc/self/root/proc", "omweg"},
    };
    for (const auto &[target, name] : links)
        fs::create_directory_symlink(target, notesPath() / name);

    const Walk found = walk(folder());
    EXPECT_EQ(found.titles, std::vector<std::string>{"a"});
    EXPECT_EQ(found.folders, 1u);
}

// A link to "/" walks the whole file system once, and nothing of the system's
// pseudo file systems. A child makes a small root of its own with proc, sysfs
// and the devices mounted where they belong, so the walk stays short.
TEST_F(FolderLinksTest, LinkToTheRootWalksTheFileSystemOnce)
{
    const fs::path fake = root() / "wortel";
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        try {
            if (::unshare(CLONE_NEWNS) != 0
                || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                result = std::string("skip: no private mount namespace: ") + std::strerror(errno);
            } else {
                fs::create_directories(fake);
                ::mount("tmpfs", fake.c_str(), "tmpfs", 0, "size=1m");
                for (const char *name : {"proc", "sys", "dev", "home/u/Zimrel"})
                    fs::create_directories(fake / name);
                std::ofstream(fake / "home" / "elders.txt") << "x";
                std::ofstream(fake / "home" / "u" / "Zimrel" / "a.txt") << "x";
                fs::create_directory_symlink("/", fake / "home" / "u" / "Zimrel" / "wortel");
                if (::mount("proc", (fake / "proc").c_str(), "proc", 0, nullptr) != 0
                    || ::mount("sysfs", (fake / "sys").c_str(), "sysfs", 0, nullptr) != 0
                    || ::mount("devtmpfs", (fake / "dev").c_str(), "devtmpfs", 0, nullptr) != 0
                    || ::chroot(fake.c_str()) != 0 || ::chdir("/") != 0) {
                    result =
                        std::string("skip: cannot mount or enter a root: ") + std::strerror(errno);
                } else {
                    store::FolderWalk listing("/home/u/Zimrel/");
                    result = std::to_string(listing.foldersWalked());
                    for (const std::string &title : listing.takeTitles().strings())
                        result += " " + title;
                }
            }
        } catch (const std::exception &error) {
            result = std::string("failed: ") + error.what();
        }
        const ssize_t written = ::write(channel[1], result.data(), result.size());
        ::_exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string outcome;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, std::size_t(got));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    if (outcome.starts_with("skip: "))
        GTEST_SKIP() << outcome.substr(6);
    // The notes folder, "/", home and u; the notes folder is not walked again.
    EXPECT_EQ(outcome, "4 wortel\\home\\elders a");
}

TEST_F(FolderLinksTest, NoteThatIsALinkStaysALink)
{
    fs::create_directories(root() / "elders");
    std::ofstream(root() / "elders" / "doel.txt") << "oud";
    put("a.txt");
    fs::create_symlink("../elders/doel.txt", notesPath() / "link.txt");

    store::WriteNoteFile(folder(), "link", "nieuw", store::keepingNothing);
    EXPECT_TRUE(fs::is_symlink(notesPath() / "link.txt"));
    EXPECT_EQ(bytesOf("../elders/doel.txt"), "nieuw\r\n");
    EXPECT_EQ(namesIn(), (std::set<std::string>{"a.txt", "link.txt"}));
    EXPECT_EQ(namesIn("../elders"), std::set<std::string>{"doel.txt"});
    EXPECT_EQ(loadedText("link"), "nieuw\r\n");
}

TEST_F(FolderLinksTest, LinksBackUpTheTreeAreNotEnteredAgain)
{
    put("a/b.txt");
    fs::create_directory_symlink("..", notesPath() / "a" / "terug");
    fs::create_directory_symlink(".", notesPath() / "a" / "zelf");
    fs::create_directory_symlink(notesPath(), notesPath() / "a" / "wortel");
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"a\\b"});
}

TEST_F(FolderLinksTest, LinkToAFolderIsListedLikeAFolder)
{
    fs::create_directories(notesPath());
    fs::create_directories(root() / "elders");
    std::ofstream(root() / "elders" / "plan.txt") << "plan";
    fs::create_directory_symlink("../elders", notesPath() / "alias");
    EXPECT_EQ(store::ListNoteTitles(folder()).strings(), std::vector<std::string>{"alias\\plan"});
    EXPECT_EQ(loadedText("alias\\plan"), "plan\r\n");
}

} // namespace

#endif
