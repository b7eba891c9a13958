// Notes that are links on the host, which Wine shows as plain files with no
// reparse point: the opened file's final path tells them. Each is a link like
// any other: followed only where the note was loaded through it and it still
// leads to the file loaded, else kept as another program's version and never
// written through. A plain note is never one, whatever short name or letter
// case its path is given in. ctest has the host make the links
// (tests/store/win32/MakeHostFolders.cmake).
#include "Win32Files.h"

#include "store/EInOutError.h"
#include "store/NoteStore.h"
#include "store/os/Files.h"
#include "store/os/Os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace win32test;
using store::os::EntryKind;
using store::os::NoteFolder;

namespace {

// Where `path` finally leads, as Windows names it, in upper case; empty where
// nothing opens. Independent of the store's own code.
std::wstring finalPathOf(const std::wstring &path)
{
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    wchar_t buffer[1024];
    const DWORD length = GetFinalPathNameByHandleW(file, buffer, 1024, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    std::wstring result(buffer, length < 1024 ? length : 0);
    CharUpperBuffW(result.data(), static_cast<DWORD>(result.size()));
    return result;
}

// Whether `link` is a link that leads to `target` (another name of it).
bool leadsTo(const std::wstring &link, const std::wstring &target)
{
    const std::wstring final = finalPathOf(target);
    return !final.empty() && finalPathOf(link) == final;
}

// The notes folder of the host-made case `name`, or empty on Windows.
std::wstring caseFolder(const std::string &name)
{
    return hostFolder(L"host-links\\" + widen(name));
}

// A note loaded through a host link and saved: the link stays and leads on to
// its target, which holds the new text.
struct Through {
    const char *name;
    const wchar_t *target; // beside the notes folder
};

class Win32HostLinksThrough : public ::testing::TestWithParam<Through> {};

TEST_P(Win32HostLinksThrough, AreSavedThroughAndNeverDeleted)
{
    const std::wstring notes = caseFolder(GetParam().name);
    if (notes.empty())
        GTEST_SKIP() << "only under Wine, where ctest has the host make the links "
                        "(ZIMREL_HOST_FOLDERS)";
    const std::wstring note = notes + L"plan.txt";
    const std::wstring target = notes + GetParam().target;
    ASSERT_TRUE(leadsTo(note, target)) << narrow(note) << " is no host link";
    const std::vector<std::wstring> names = namesIn(notes);

    const std::string path = narrow(note);
    const NoteFolder folder(narrow(notes), path);
    EXPECT_EQ(folder.look("plan.txt").kind, EntryKind::Link);
    EXPECT_TRUE(store::os::isLink(path));
    const std::string final = store::os::finalTarget(path);
    EXPECT_EQ(finalPathOf(widen(final)), finalPathOf(target)) << final;
    const NoteFolder targetFolder(store::os::folderOf(final), final);
    EXPECT_EQ(targetFolder.look(store::os::nameOf(final)).kind, EntryKind::PlainFile);

    std::string text;
    store::NoteStamp loaded;
    store::ReadNoteFile(narrow(notes), "plan", text, loaded);
    EXPECT_EQ(text, "oud\r\n");
    EXPECT_EQ(store::WriteNoteFile(narrow(notes), "plan", "nieuw", loaded, "ander"), "");
    EXPECT_EQ(readBytes(target), "nieuw\r\n");
    EXPECT_TRUE(leadsTo(note, target));
    EXPECT_EQ(namesIn(notes), names);
    // Its own save met again is no change.
    EXPECT_EQ(store::WriteNoteFile(narrow(notes), "plan", "nieuwer", loaded, "ander"), "");
    EXPECT_EQ(readBytes(target), "nieuwer\r\n");
    EXPECT_TRUE(leadsTo(note, target));

    // Another program writes the target: its version is kept where the title
    // returned points, in the notes folder, and nothing is left beside the
    // target.
    const std::wstring targetsFolder = target.substr(0, target.find_last_of(L'\\') + 1);
    const std::vector<std::wstring> besideTarget = namesIn(targetsFolder);
    writeBytes(target, "van de laptop\r\n");
    const std::string kept = store::WriteNoteFile(narrow(notes), "plan", "mijn", loaded, "ander");
    EXPECT_TRUE(kept.starts_with("plan (ander ")) << kept;
    EXPECT_EQ(readBytes(notes + widen(kept) + L".txt"), "van de laptop\r\n");
    EXPECT_EQ(readBytes(target), "mijn\r\n");
    EXPECT_TRUE(leadsTo(note, target));
    std::vector<std::wstring> withKept = names;
    withKept.push_back(widen(kept) + L".txt");
    std::sort(withKept.begin(), withKept.end());
    std::vector<std::wstring> now = namesIn(notes);
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, withKept);
    if (targetsFolder != notes) {
        EXPECT_EQ(namesIn(targetsFolder), besideTarget);
    }

    // Deleted, the link would go and its target stay; but under Wine no call
    // removes a host link without its target: the note stays whole.
    EXPECT_EQ(store::DeleteNoteFile(narrow(notes), "plan", loaded, "ander"), "");
    EXPECT_TRUE(leadsTo(note, target));
    EXPECT_EQ(readBytes(target), "mijn\r\n");
}

INSTANTIATE_TEST_SUITE_P(Win32HostLinks, Win32HostLinksThrough,
                         ::testing::Values(Through{"outside", L"..\\elders\\plan.txt"},
                                           Through{"absolute", L"..\\elders\\plan.txt"},
                                           Through{"inside", L"echt.txt"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A host link that another program put in the note's place since the load
// (a plain note before, or a link to another file) is its version, never
// written through; but no call under Wine can keep it under another name:
// a rename of the link moves its target, a delete removes the target. So the
// save is refused as not the store's to change (5) and the delete leaves the
// note: the link stays where it was, leading to its target untouched.
struct PutInPlace {
    const char *name;
    bool deleting;
};

class Win32HostLinksPutInPlace : public ::testing::TestWithParam<PutInPlace> {};

TEST_P(Win32HostLinksPutInPlace, AreNeverWrittenThroughNorMoved)
{
    const std::wstring notes = caseFolder(GetParam().name);
    if (notes.empty())
        GTEST_SKIP() << "only under Wine, where ctest has the host make the links "
                        "(ZIMREL_HOST_FOLDERS)";
    const std::wstring note = notes + L"plan.txt";
    const std::wstring other = notes + L"..\\elders\\geheim.txt";
    ASSERT_TRUE(leadsTo(note, other)) << narrow(note) << " is no host link";
    const std::vector<std::wstring> elders = namesIn(notes + L"..\\elders\\");
    std::string text;
    store::NoteStamp loaded;
    store::ReadNoteFile(narrow(notes + L"..\\geladen\\"), "plan", text, loaded);
    ASSERT_EQ(text, "oud\r\n");
    EXPECT_EQ(NoteFolder(narrow(notes), narrow(note)).look("plan.txt").kind, EntryKind::Link);

    if (GetParam().deleting) {
        EXPECT_EQ(store::DeleteNoteFile(narrow(notes), "plan", loaded, "ander"), "");
    } else {
        int code = 0;
        try {
            store::WriteNoteFile(narrow(notes), "plan", "mijn", loaded, "ander");
        } catch (const store::EInOutError &error) {
            code = error.code();
        }
        EXPECT_EQ(code, 5);
    }

    EXPECT_TRUE(leadsTo(note, other));
    EXPECT_EQ(readBytes(other), "van een ander\r\n");
    EXPECT_EQ(readBytes(notes + L"..\\geladen\\plan.txt"), "oud\r\n");
    EXPECT_EQ(namesIn(notes), std::vector<std::wstring>{L"plan.txt"});
    EXPECT_EQ(namesIn(notes + L"..\\elders\\"), elders);
}

INSTANTIATE_TEST_SUITE_P(Win32HostLinks, Win32HostLinksPutInPlace,
                         ::testing::Values(PutInPlace{"put-save", false},
                                           PutInPlace{"put-delete", true},
                                           PutInPlace{"repointed", false}),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A plain note is no link, whatever form its path takes: a folder on the way
// given by its short name or in other letters, or a link on the host itself,
// the note's own name in other letters or its short name, separators the
// other way. Where the store takes the title, it loads and saves the note as
// the file it is: nothing kept, nothing beside it.
struct PlainForm {
    std::string label;
    std::string folder;     // the notes folder as the store is given it
    std::string subfolder;  // of the title, ending in a backslash
    std::string name;       // the note's file name as the path gives it
    bool storeTakes = true; // a short name is refused as a title
};

void expectNoLink(const PlainForm &form)
{
    SCOPED_TRACE(form.label + ": " + form.folder + form.subfolder + form.name);
    const std::string folder = form.folder + form.subfolder;
    const std::string path = folder + form.name;
    ASSERT_EQ(readBytes(widen(path)), "oud\r\n");
    const std::vector<std::wstring> names = namesIn(widen(folder));
    EXPECT_EQ(NoteFolder(folder, path).look(form.name).kind, EntryKind::PlainFile);
    EXPECT_FALSE(store::os::isLink(path));
    EXPECT_EQ(store::os::finalTarget(path), path);
    if (!form.storeTakes)
        return;
    const std::string title = form.subfolder + form.name.substr(0, form.name.size() - 4);
    std::string text;
    store::NoteStamp loaded;
    store::ReadNoteFile(form.folder, title, text, loaded);
    EXPECT_EQ(store::WriteNoteFile(form.folder, title, "nieuw", loaded, "ander"), "");
    EXPECT_EQ(readBytes(widen(path)), "nieuw\r\n");
    // (The name may take the title's letters.)
    EXPECT_EQ(namesIn(widen(folder)).size(), names.size());
    EXPECT_EQ(NoteFolder(folder, path).look(form.name).kind, EntryKind::PlainFile);
}

std::wstring shortPathOf(const std::wstring &path)
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH + 1);
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(buffer, length);
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return text;
}

TEST(Win32HostLinks, APlainNoteIsNoLinkByAnyFormOfItsPath)
{
    const std::wstring folderName = L"Notities met een lange naam\\";
    const std::wstring noteName = L"Planning notes long.txt";
    const auto forms = [&](const std::wstring &base) {
        const std::string longFolder = narrow(base + folderName);
        const std::wstring shortFolder = shortPathOf(base + folderName);
        const std::wstring shortNote = shortPathOf(base + folderName + noteName);
        std::string slashed = longFolder;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        return std::vector<PlainForm>{
            {"the long forms", longFolder, "", narrow(noteName)},
            {"the folder by its short name", narrow(shortFolder) + "\\", "", narrow(noteName)},
            {"the folder in capitals", upper(longFolder), "", narrow(noteName)},
            {"the name in capitals", longFolder, "", upper(narrow(noteName))},
            {"the name by its short name", longFolder, "",
             narrow(shortNote.substr(shortNote.find_last_of(L'\\') + 1)), false},
            {"forward slashes", slashed, "", narrow(noteName)},
        };
    };
    // Each form on a folder of its own, so that no save spills into the next.
    for (std::size_t row = 0; row < 6; ++row) {
        TempFolder temp;
        CreateDirectoryW((temp.path() + folderName).c_str(), nullptr);
        writeBytes(temp.path() + folderName + noteName, "oud\r\n");
        expectNoLink(forms(temp.path()).at(row));
    }
    // A folder on the way that is a link on the host, which Wine shows as a
    // plain folder: the note in it is no link.
    const std::wstring notes = caseFolder("folder-link");
    if (!notes.empty())
        expectNoLink({"a folder that is a host link", narrow(notes), "Werk\\", "plan.txt"});
}

} // namespace
