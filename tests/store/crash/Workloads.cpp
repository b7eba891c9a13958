#include "Workloads.h"

#include "store/EInOutError.h"
#include "store/HiddenNames.h"
#include "store/NoteStore.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace crash {

namespace {

// Numbered lines, so that a cut or a mix of pieces shows: the old text spans
// two pieces of 4 KiB, the new one three.
std::string lines(const std::string &word, int count)
{
    std::string text;
    for (int line = 0; line < count; ++line)
        text += word + ' ' + std::to_string(1000 + line) + "\r\n";
    return text;
}

const std::string kOld = lines("oud", 500);     // 5000 bytes
const std::string kNew = lines("nieuw", 1000);  // 12000 bytes
const std::string kOther = lines("ander", 300); // another program's version
const std::string kNext = "volgende\r\n";

void put(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void save(const std::string &folder, const std::string &title, const std::string &text)
{
    store::WriteNoteFile(folder, title, text, store::keepingNothing);
}

// The note as the note window loaded it, before the recording starts: its
// save or delete compares what it replaces with this.
using Loaded = std::shared_ptr<store::NoteStamp>;

void load(const fs::path &root, const std::string &notes, const std::string &title,
          const Loaded &loaded)
{
    *loaded = store::NoteStamp();
    const std::string folder = (root / notes).string() + "/";
    if (!fs::exists(store::NoteFileName(folder, title)))
        return;
    std::string text;
    store::ReadNoteFile(folder, title, text, *loaded);
}

// A save as the note window makes it, of the note loaded in setUp.
void saveLoaded(const std::string &folder, const std::string &title, const std::string &text,
                const Loaded &loaded)
{
    store::WriteNoteFile(folder, title, text, *loaded, "anders");
}

void giveTo(const fs::path &path, uid_t uid, gid_t gid, fs::perms mode)
{
    if (::chown(path.c_str(), uid, gid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " away");
    fs::permissions(path, mode);
}

const passwd &nobody()
{
    const passwd *user = ::getpwnam("nobody");
    if (user == nullptr)
        throw std::runtime_error("no user nobody");
    return *user;
}

Workload saving(std::string name, std::function<void(const fs::path &)> setUp,
                const std::string &title, const std::string &text,
                const std::string &notes = "Zimrel")
{
    Workload workload;
    workload.name = std::move(name);
    const Loaded loaded = std::make_shared<store::NoteStamp>();
    workload.setUp = [setUp = std::move(setUp), loaded, notes, title](const fs::path &root) {
        setUp(root);
        load(root, notes, title, loaded);
    };
    workload.calls = {[title, text, loaded](const std::string &folder) {
        saveLoaded(folder, title, text, loaded);
    }};
    workload.next = [title](const std::string &folder) { save(folder, title, kNext); };
    return workload;
}

void oldNote(const fs::path &root)
{
    put(root / "Zimrel/a.txt", kOld);
}

// Gives `copy` the hidden second name that marks a save in place's "~" copy.
void markAsOurCopy(const fs::path &copy)
{
    fs::create_hard_link(copy, copy.parent_path() / store::copyMarkName(copy.filename().string()));
}

void hardLinkedNote(const fs::path &root)
{
    oldNote(root);
    fs::create_hard_link(root / "Zimrel/a.txt", root / "Zimrel/b.txt");
}

// The note is a link to a file outside the notes folder, loaded through it;
// `otherName`: that file has a second name there (a save in place).
void linkedNote(const fs::path &root, bool otherName)
{
    put(root / "elders/a.txt", kOld);
    if (otherName)
        fs::create_hard_link(root / "elders/a.txt", root / "elders/b.txt");
    fs::create_directories(root / "Zimrel");
    fs::create_symlink("../elders/a.txt", root / "Zimrel/a.txt");
}

// Another program's version of the note: the note was loaded as kOld, then
// the other program wrote kOther; the save or delete keeps it.
Workload keepingOther(std::string name, bool thenDelete,
                      const std::function<void(const fs::path &)> &note = oldNote)
{
    auto loaded = std::make_shared<store::NoteStamp>();
    Workload workload;
    workload.name = std::move(name);
    workload.setUp = [loaded, note](const fs::path &root) {
        note(root);
        load(root, "Zimrel", "a", loaded);
        std::ofstream(root / "Zimrel/a.txt", std::ios::binary | std::ios::in | std::ios::out)
            << kOther;
        fs::resize_file(root / "Zimrel/a.txt", kOther.size());
    };
    if (thenDelete) {
        workload.calls = {[loaded](const std::string &folder) {
            if (store::DeleteNoteFile(folder, "a", *loaded, "anders").empty())
                throw std::runtime_error("no other version kept");
        }};
    } else {
        workload.calls = {[loaded](const std::string &folder) {
            if (store::WriteNoteFile(folder, "a", kNew, *loaded, "anders").empty())
                throw std::runtime_error("no other version kept");
        }};
        workload.next = [](const std::string &folder) { save(folder, "a", kNext); };
    }
    return workload;
}

} // namespace

std::vector<Workload> allWorkloads()
{
    std::vector<Workload> all;

    // No notes folder, no data folder: HOME alone.
    Workload first = saving(
        "FirstSaveInAFreshAccount",
        [](const fs::path &root) {
            fs::create_directories(root / "home");
            ::unsetenv("localappdata");
            ::unsetenv("XDG_DATA_HOME");
            ::setenv("HOME", (root / "home").c_str(), 1);
        },
        "a", kNew, "home/.local/share/Zimrel");
    first.notes = "home/.local/share/Zimrel";
    all.push_back(first);

    all.push_back(saving(
        "NewNote", [](const fs::path &root) { put(root / "Zimrel/b.txt", kOld); }, "a", kNew));
    all.push_back(saving(
        "NewNoteInAnExistingSubfolder",
        [](const fs::path &root) { put(root / "Zimrel/map/b.txt", kOld); }, "map\\a", kNew));
    all.push_back(saving("Replace", oldNote, "a", kNew));
    all.push_back(saving("EmptyText", oldNote, "a", ""));

    all.push_back(saving("InPlaceHardLink", hardLinkedNote, "a", kNew));

    // root's note, shared with nobody's group, saved by nobody: no new file
    // can be root's, so the note is written in place.
    Workload shared;
    shared.name = "InPlaceGroupSharedNote";
    shared.setUp = [](const fs::path &root) {
        oldNote(root);
        fs::permissions(root / "Zimrel", fs::perms::all);
        giveTo(root / "Zimrel/a.txt", 0, nobody().pw_gid,
               fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                   | fs::perms::group_write);
    };
    shared.calls = {[](const std::string &folder) { asNobody([&] { save(folder, "a", kNew); }); }};
    shared.next = [](const std::string &folder) { asNobody([&] { save(folder, "a", kNext); }); };
    all.push_back(shared);

    // A "~" copy that a save in place of another run or another instance
    // left, marked as the store's: the same bytes as the note (it goes), or
    // other bytes (it stays for the user); and a user's own "~" note with
    // either, which stays whatever it holds.
    for (const bool marked : {true, false}) {
        for (const bool same : {true, false}) {
            all.push_back(saving(
                std::string("InPlaceWith") + (marked ? "ALeftoverCopy" : "AUsersTildeNote")
                    + (same ? "" : "OfOtherBytes"),
                [marked, same](const fs::path &root) {
                    hardLinkedNote(root);
                    const fs::path copy = root / "Zimrel/a~.txt";
                    put(copy, same ? kOld : kOther);
                    if (marked)
                        markAsOurCopy(copy);
                },
                "a", kNew));
        }
    }

    // A folder nobody may write but not list: opened with O_PATH.
    Workload unlisted;
    unlisted.name = "FolderThatCannotBeListed";
    unlisted.setUp = [](const fs::path &root) {
        oldNote(root);
        giveTo(root / "Zimrel/a.txt", nobody().pw_uid, nobody().pw_gid,
               fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                   | fs::perms::others_read);
        fs::permissions(root / "Zimrel", fs::perms::owner_all | fs::perms::group_write
                                             | fs::perms::group_exec | fs::perms::others_write
                                             | fs::perms::others_exec);
    };
    unlisted.calls = {
        [](const std::string &folder) { asNobody([&] { save(folder, "a", kNew); }); }};
    unlisted.next = [](const std::string &folder) { asNobody([&] { save(folder, "a", kNext); }); };
    all.push_back(unlisted);

    all.push_back(keepingOther("ConflictCopy", false));
    // A note written in place, changed by another program: the copy of its
    // old bytes is that program's version, kept.
    all.push_back(keepingOther("ConflictCopyInPlace", false, hardLinkedNote));
    // A note saved through its link: the other version is kept in the notes
    // folder, a file of its own, not beside the link's target.
    all.push_back(keepingOther("ConflictCopyThroughALink", false,
                               [](const fs::path &root) { linkedNote(root, false); }));
    all.push_back(keepingOther("ConflictCopyInPlaceThroughALink", false,
                               [](const fs::path &root) { linkedNote(root, true); }));

    const Loaded loaded = std::make_shared<store::NoteStamp>();
    Workload remove;
    remove.name = "Delete";
    remove.setUp = [loaded](const fs::path &root) {
        oldNote(root);
        put(root / "Zimrel/b.txt", kOther);
        load(root, "Zimrel", "a", loaded);
    };
    remove.calls = {[loaded](const std::string &folder) {
        store::DeleteNoteFile(folder, "a", *loaded, "anders");
    }};
    all.push_back(remove);

    all.push_back(keepingOther("DeleteKeepingAnotherProgramsVersion", true));
    return all;
}

WindowsModel &windowsModel()
{
    static WindowsModel model;
    return model;
}

std::vector<CapabilitySet> capabilitySets()
{
    std::vector<CapabilitySet> sets;
#ifdef ZIMREL_CRASH_WINDOWS_MODEL
    const std::pair<const char *, ReplaceFailure> failures[] = {
        {"", ReplaceFailure::None},
        {"Failing1175", ReplaceFailure::UnableToRemoveReplaced},
        {"Failing1176", ReplaceFailure::UnableToMoveReplacement},
        {"Failing1177", ReplaceFailure::UnableToMoveReplacement2},
    };
    for (const bool writeThrough : {true, false}) {
        for (const auto &[failure, injected] : failures) {
            CapabilitySet set;
            set.name = std::string("Windows") + (writeThrough ? "" : "NoWriteThrough") + failure;
            set.windows = WindowsModel{injected, writeThrough};
            sets.push_back(set);
        }
    }
#else
    for (const bool nameless : {true, false}) {
        for (const bool exchange : {true, false}) {
            CapabilitySet set;
            set.name = std::string("Posix") + (nameless ? "" : "NoNamelessFiles")
                       + (exchange ? "" : "NoExchange");
            set.namelessFiles = nameless;
            set.exchange = exchange;
            sets.push_back(set);
        }
    }
#endif
    return sets;
}

std::vector<Workload> workloadsFor(const CapabilitySet &set)
{
    std::vector<Workload> chosen;
    for (Workload workload : allWorkloads()) {
#ifdef ZIMREL_CRASH_WINDOWS_MODEL
        // Windows writes in place only a note with other names (its owner
        // and access come with the replace), and has no folder that may be
        // written but not listed.
        if (workload.name == "InPlaceGroupSharedNote"
            || workload.name == "FolderThatCannotBeListed")
            continue;
        // An injected failure of the replace fails the save, as it must: what
        // is explored is that nothing is lost on the way.
        if (set.windows.replaceFailure != ReplaceFailure::None) {
            for (auto &call : workload.calls) {
                call = [call](const std::string &folder) {
                    try {
                        call(folder);
                    } catch (const store::EInOutError &) {
                    } catch (const std::runtime_error &) {
                    }
                };
            }
        }
        workload.setUp = [setUp = workload.setUp, model = set.windows](const fs::path &root) {
            windowsModel() = model;
            setUp(root);
        };
#endif
        workload.namelessFiles = set.namelessFiles;
        workload.exchange = set.exchange;
        workload.name = set.name + "_" + workload.name;
        chosen.push_back(std::move(workload));
    }
    return chosen;
}

} // namespace crash
