// Where the notes folder is on Windows: "localappdata" in any letter case, and
// without it the folder Zimrel at the root of the current drive.
#include "../NotesFolderTest.h"
#include "Win32Files.h"

#include "store/NoteStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace win32test;

namespace {

TEST(Win32NotesFolder, FindsLocalAppDataInAnyLetterCase)
{
    ScopedVariable standard(L"LOCALAPPDATA", nullptr);
    ScopedVariable odd(L"lOcAlApPdAtA", L"D:\\Gebruikers\\\u00e9\\AppData\\Local");
    // The name keeps the case it was set with; the store must not care.
    bool seen = false;
    wchar_t *block = GetEnvironmentStringsW();
    for (const wchar_t *entry = block; *entry != L'\0'; entry += wcslen(entry) + 1)
        seen = seen || std::wstring(entry).starts_with(L"lOcAlApPdAtA=");
    FreeEnvironmentStringsW(block);
    ASSERT_TRUE(seen);

    EXPECT_EQ(store::GetNotesFolder(), "D:\\Gebruikers\\\xc3\xa9\\AppData\\Local\\Zimrel\\");
}

// A drive letter no one uses, pointing at a temporary folder, stands in for the
// current drive, so that the test never writes to the root of a real drive.
class SubstituteDrive {
public:
    explicit SubstituteDrive(const std::wstring &target)
    {
        const DWORD used = GetLogicalDrives();
        for (wchar_t letter = L'Y'; letter > L'F'; --letter) {
            if ((used & (1u << (letter - L'A'))) != 0)
                continue;
            drive_ = std::wstring(1, letter) + L":";
            if (DefineDosDeviceW(0, drive_.c_str(), target.c_str()))
                return;
        }
        drive_.clear();
    }
    ~SubstituteDrive()
    {
        if (!drive_.empty())
            DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
    }
    SubstituteDrive(const SubstituteDrive &) = delete;
    SubstituteDrive &operator=(const SubstituteDrive &) = delete;
    const std::wstring &drive() const { return drive_; } // empty if none was free

private:
    std::wstring drive_;
};

class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::wstring &path)
    {
        wchar_t old[MAX_PATH + 1];
        GetCurrentDirectoryW(MAX_PATH + 1, old);
        old_ = old;
        changed_ = SetCurrentDirectoryW(path.c_str()) != 0;
    }
    ~CurrentDirectory() { SetCurrentDirectoryW(old_.c_str()); }
    CurrentDirectory(const CurrentDirectory &) = delete;
    CurrentDirectory &operator=(const CurrentDirectory &) = delete;
    bool changed() const { return changed_; }

private:
    std::wstring old_;
    bool changed_ = false;
};

TEST(Win32NotesFolder, UnsetVariableMeansZimrelAtTheRootOfTheCurrentDrive)
{
    ScopedVariable unset(L"LOCALAPPDATA", nullptr);
    const std::string folder = store::GetNotesFolder();
    EXPECT_EQ(folder, "\\Zimrel\\");

    TempFolder temp;
    CreateDirectoryW((temp.path() + L"sub").c_str(), nullptr);
    SubstituteDrive substitute(temp.path().substr(0, temp.path().size() - 1));
    std::unique_ptr<CurrentDirectory> current;
    std::wstring root;  // the root of the current drive, as the test reaches its files
    std::wstring drive; // the same, as the current drive names it
    if (!substitute.drive().empty())
        current = std::make_unique<CurrentDirectory>(substitute.drive() + L"\\sub");
    if (current && current->changed()) {
        root = temp.path();
        drive = substitute.drive() + L"\\";
    } else if (runsUnderWine()) {
        // Wine defines the drive but its file calls do not see it. Its drive C:
        // is the test's own Wine prefix, so the real root may be used there.
        current.reset(); // puts the old current folder back first
        current = std::make_unique<CurrentDirectory>(temp.path());
        root = L"C:\\";
        drive = root;
        if (exists(root + L"Zimrel"))
            GTEST_SKIP() << "C:\\Zimrel exists already; the test leaves it alone";
    } else {
        GTEST_SKIP() << "no free drive letter could be defined to stand in for the current drive";
    }
    ASSERT_TRUE(current->changed());
    // Never write anywhere else than meant, whatever the system made of the drive.
    wchar_t full[MAX_PATH + 1];
    GetFullPathNameW(L"\\Zimrel\\", MAX_PATH + 1, full, nullptr);
    ASSERT_EQ(std::wstring(full), drive + L"Zimrel\\");
    struct RemoveAtEnd {
        std::wstring path;
        ~RemoveAtEnd() { removeTree(path); }
    } cleanup{root + L"Zimrel"};

    EXPECT_TRUE(store::ListNoteTitles(folder).empty());
    store::WriteNoteFile(folder, "thuis", "bij de wortel", store::keepingNothing);
    EXPECT_EQ(readBytes(root + L"Zimrel\\thuis.txt"), "bij de wortel\r\n");
    EXPECT_EQ(store::ListNoteTitles(folder).strings(), std::vector<std::string>{"thuis"});
    EXPECT_EQ(loadedText(folder, "thuis"), "bij de wortel\r\n");
    deleteNote(folder, "thuis");
    EXPECT_FALSE(exists(root + L"Zimrel\\thuis.txt"));
}

} // namespace
