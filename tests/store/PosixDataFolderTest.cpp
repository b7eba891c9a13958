// The notes folder on POSIX: "localappdata" in any letter case, else the
// user's data folder, which the first save makes when the account has none.
#ifndef _WIN32

#include "NotesFolderTest.h"
#include "PosixProcess.h"

#include "store/NoteStore.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class PosixDataFolderTest : public NotesFolderTest {};

TEST_F(PosixDataFolderTest, LocalAppDataNameInAnyCase)
{
    ScopedEnv upper("LOCALAPPDATA", nullptr);
    ScopedEnv lower("localappdata", nullptr);
    ScopedEnv mixed("LocalAppData", "/gedeeld/lokaal");
    EXPECT_EQ(store::GetNotesFolder(), "/gedeeld/lokaal/Zimrel/");
}

TEST_F(PosixDataFolderTest, WithoutLocalAppDataTheUsersDataFolder)
{
    ScopedEnv upper("LOCALAPPDATA", nullptr);
    ScopedEnv home("HOME", "/home/iemand");
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/iemand/");
        EXPECT_EQ(store::GetNotesFolder(), "/data/iemand/Zimrel/");
    }
    {
        ScopedEnv relative("XDG_DATA_HOME", "relatief");
        EXPECT_EQ(store::GetNotesFolder(), "/home/iemand/.local/share/Zimrel/");
    }
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(store::GetNotesFolder(), "/home/iemand/.local/share/Zimrel/");
    ScopedEnv empty("LOCALAPPDATA", "");
    EXPECT_EQ(store::GetNotesFolder(), "/home/iemand/.local/share/Zimrel/");
}

// A new account has no data folder yet: the first save makes it, with every
// missing folder on the way for the user only, and then the notes folder. A
// folder that "localappdata" names is never made: only the notes folder in it.
TEST_F(PosixDataFolderTest, FirstSaveMakesTheMissingDataFolder)
{
    struct Case {
        const char *name;
        const char *localAppData; // under root(), or none
        const char *dataHome;     // under root(), or none
        const char *home;         // under root()
        const char *made;         // the folders the save must make, under root()
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", nullptr, "data/van/iemand", "thuis", "data data/van data/van/iemand"},
        {"home folder", nullptr, nullptr, "thuis", "thuis/.local thuis/.local/share"},
        {"empty localappdata", "", nullptr, "thuis", "thuis/.local thuis/.local/share"},
        {"localappdata", "lokaal", "data", "thuis", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = root() / c.name;
        fs::create_directories(base / "thuis");
        const std::string localAppData =
            c.localAppData && *c.localAppData ? (base / c.localAppData).string() : "";
        ScopedEnv upper("LOCALAPPDATA", nullptr);
        ScopedEnv lower("localappdata", c.localAppData ? localAppData.c_str() : nullptr);
        const std::string dataHome = c.dataHome ? (base / c.dataHome).string() : std::string();
        ScopedEnv data("XDG_DATA_HOME", c.dataHome ? dataHome.c_str() : nullptr);
        ScopedEnv home("HOME", (base / c.home).string().c_str());

        const std::string notes = store::GetNotesFolder();
        const std::string outcome = outcomeOf(
            [&] { store::WriteNoteFile(notes, "Eerste", "hallo", store::keepingNothing); });
        if (*c.made == '\0') {
            // The variable's folder must exist; the save fails and makes nothing.
            EXPECT_EQ(outcome, "code 3 Invalid filename");
            EXPECT_FALSE(fs::exists(base / c.localAppData));
            continue;
        }
        ASSERT_EQ(outcome, "ok");
        std::ifstream file(notes + "Eerste.txt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "hallo\r\n");
        std::istringstream made(c.made);
        for (std::string folder; made >> folder;) {
            const fs::perms mode = fs::status(base / folder).permissions();
            EXPECT_EQ(mode & fs::perms::all, fs::perms::owner_all) << folder;
        }
        // The home folder was there already and keeps its mode.
        EXPECT_EQ(fs::status(base / "thuis").permissions(), fs::status(root()).permissions());
    }
}

// Only the notes folder of the data folder is made with its parents: any other
// folder handed to a save is made one level deep, as ever.
TEST_F(PosixDataFolderTest, OtherFoldersAreMadeOneLevelDeep)
{
    ScopedEnv upper("LOCALAPPDATA", nullptr);
    ScopedEnv lower("localappdata", nullptr);
    const std::string dataHome = (root() / "data").string();
    ScopedEnv data("XDG_DATA_HOME", dataHome.c_str());
    const std::string elsewhere = (root() / "ergens" / "Zimrel").string() + "/";
    EXPECT_EQ(outcomeOf([&] { store::WriteNoteFile(elsewhere, "x", "y", store::keepingNothing); }),
              "code 3 Invalid filename");
    EXPECT_FALSE(fs::exists(root() / "ergens"));
    EXPECT_FALSE(fs::exists(root() / "data"));
}

} // namespace

#endif
