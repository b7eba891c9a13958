// A note's permissions, owner and attributes on POSIX: met as an ordinary user
// meets them, and kept through a save.
#ifndef _WIN32

#include "NotesFolderTest.h"
#include "PosixProcess.h"

#include "store/NoteStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace {

fs::perms permissionsOf(const fs::path &path)
{
    return fs::status(path).permissions();
}

class PosixPermissionsTest : public NotesFolderTest {};

// Cases that meet file permissions as an ordinary user would.
class UnprivilegedStoreTest : public PosixPermissionsTest {
protected:
    void SetUp() override
    {
        const std::string why = openToUnprivileged(notesPath(), root().parent_path());
        if (!why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(UnprivilegedStoreTest, UnreadableNoteIsAccessDenied)
{
    put("a.txt", "geheim");
    fs::permissions(notesPath() / "a.txt", fs::perms::owner_write);

    EXPECT_EQ(asUnprivileged([&] { loadedText("a"); }), "code 5 Access denied");
}

// Where the new file cannot get exactly what the note has (a security
// attribute needs a privilege to set; only root gives a file to another
// owner), the note is written in place: it keeps its owner, mode and
// attributes, and nothing is left beside it.
TEST_F(UnprivilegedStoreTest, WhatCannotBeCarriedOverIsWrittenInPlace)
{
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    put("eigen.txt", "oud");
    put("vreemd.txt", "oud");
    const fs::path own = notesPath() / "eigen.txt";
    const fs::path foreign = notesPath() / "vreemd.txt";
    const fs::perms ownMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                              | fs::perms::others_read;
    fs::permissions(own, ownMode);
    ASSERT_EQ(::chown(own.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    if (::setxattr(own.c_str(), "security.zimrel", "x", 1, 0) != 0)
        GTEST_SKIP() << "no security attributes here: " << std::strerror(errno);
    const fs::perms foreignMode = fs::perms::owner_read | fs::perms::owner_write
                                  | fs::perms::group_read | fs::perms::group_write
                                  | fs::perms::others_read | fs::perms::others_write;
    fs::permissions(foreign, foreignMode);

    EXPECT_EQ(asUnprivileged(
                  [&] { store::WriteNoteFile(folder(), "eigen", "nieuw", store::keepingNothing); }),
              "ok");
    EXPECT_EQ(asUnprivileged([&] {
                  store::WriteNoteFile(folder(), "vreemd", "nieuw", store::keepingNothing);
              }),
              "ok");
    EXPECT_EQ(permissionsOf(own), ownMode);
    EXPECT_EQ(permissionsOf(foreign), foreignMode);
    struct stat info {};
    ASSERT_EQ(::stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody->pw_uid);
    ASSERT_EQ(::stat(foreign.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    char value[8] = {};
    EXPECT_EQ(::getxattr(own.c_str(), "security.zimrel", value, sizeof value), 1);
    EXPECT_EQ(bytesOf("eigen.txt"), "nieuw\r\n");
    EXPECT_EQ(bytesOf("vreemd.txt"), "nieuw\r\n");
    EXPECT_EQ(namesIn(), (std::set<std::string>{"eigen.txt", "vreemd.txt"}));
}

TEST_F(PosixPermissionsTest, SaveKeepsThePermissionsOfTheNote)
{
    put("a.txt", "oud");
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(notesPath() / "a.txt", mode);
    store::WriteNoteFile(folder(), "a", "nieuw", store::keepingNothing);
    EXPECT_EQ(permissionsOf(notesPath() / "a.txt"), mode);
    EXPECT_EQ(bytesOf("a.txt"), "nieuw\r\n");
}

} // namespace

#endif
