// The save and the delete of a note, once for every platform: each step
// headed by its step in docs/saving.md ("save 7", "in place 5", "delete 4").
#include "store/NoteSaving.h"

#include "store/EInOutError.h"
#include "store/HiddenNames.h"
#include "store/SaveWay.h"
#include "store/StepSeam.h"
#include "store/core/ByteDigest.h"
#include "store/core/NameFit.h"
#include "store/core/NoteNames.h"
#include "store/os/Files.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace store {

namespace {

using os::Entry;
using os::EntryKind;
using os::File;
using os::NoteFolder;

// Never reached in practice: it takes that many kept versions of one note
// within the same second.
constexpr int kMaxVersionsPerSecond = 1000;
// How many "~" copies of one note there may be: "plan~.txt", "plan~2.txt"...
constexpr int kMaxCopies = 100;
// How many hidden names a save tries before it gives up: only another
// process making our very names takes any.
constexpr int kMaxHiddenNameTries = 100;

// No free name of ours beside the note: as a note in use (store/EInOutError.h).
[[noreturn]] void throwNameTaken()
{
    throw EInOutError(IoError::AccessDenied);
}

// The most UTF-16 units that a name in `folder` may take for the file to be
// listed and opened by its title: the platform's bound on a note's path (on
// Windows 255 units, within MAX_PATH with any drive) less the folder's own.
// Every name a save leaves where the list looks (a "~" copy, a kept version)
// is fitted to it; only the hidden names are not listed.
std::size_t listedNameRoom(std::string_view folder)
{
    const std::size_t bound = os::kNameRules.maxPathUnits;
    const std::size_t units = core::utf16Units(folder);
    return bound == 0 ? std::size_t(-1) : bound > units ? bound - units : 0;
}

// The file name (in the note's folder) of the version kept at try `attempt`.
std::string keptFileName(const KeptNaming &naming, int attempt)
{
    const std::string title = keptTitle(naming, attempt);
    return title.substr(title.find_last_of("\\/") + 1) + std::string(core::kNoteExtension);
}

// Whether every kept name keeps a character of the title's last name within
// the room the list gives it: a version kept under a longer name would not
// be listed.
bool keptNamesFit(const KeptNaming &naming)
{
    const std::string title = keptTitle(naming, kMaxVersionsPerSecond);
    const std::string longest = naming.title.substr(0, naming.title.find_last_of("\\/") + 1) + " ("
                                + naming.label + ' ' + naming.time + ' '
                                + std::to_string(kMaxVersionsPerSecond) + ')';
    return title.size() > longest.size() && core::fitsPath(naming.folder, title, os::kNameRules);
}

// The new file of a save, or the copy of a save in place: nameless where the
// file system can make it so, else under a hidden name of ours. Unless it
// has taken its place, it is gone again whatever went wrong.
class NewFile {
public:
    // `noteName`: the note whose version the file may come to hold under its
    // hidden name (a save that exchanges it with the note); empty where it
    // only ever holds what the store writes.
    NewFile(const NoteFolder &folder, bool readable, bool forEveryone,
            const std::string &noteName = {})
        : folder_(folder), noteName_(noteName)
    {
        if (folder.capabilities().namelessFiles)
            file_ = folder.makeNamelessFile(readable, forEveryone);
        for (int attempt = 0; !file_; ++attempt) {
            if (attempt == kMaxHiddenNameTries)
                throwNameTaken();
            name_ = store::hiddenName(folder, noteName_);
            file_ = folder.makeFile(name_, readable, forEveryone);
            if (!file_)
                name_.clear();
        }
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    ~NewFile()
    {
        if (!placed_ && !name_.empty())
            folder_.removeName(name_);
    }

    File &file() { return file_; }

    // Its hidden name, given now where it has none (save 6).
    const std::string &hiddenName()
    {
        for (int attempt = 0; name_.empty(); ++attempt) {
            if (attempt == kMaxHiddenNameTries)
                throwNameTaken();
            std::string name = store::hiddenName(folder_, noteName_);
            if (folder_.nameFile(file_, name))
                name_ = std::move(name);
        }
        return name_;
    }

    // Gives it the name `name` for good, never in another file's place
    // (false where `name` is taken); a hidden name goes at once.
    bool giveName(const std::string &name)
    {
        if (name_.empty())
            return folder_.nameFile(file_, name);
        if (!folder_.addName(name_, name))
            return false;
        folder_.removeName(name_);
        name_.clear();
        return true;
    }

    // It has taken the note's place: nothing left to remove.
    void placed() { placed_ = true; }

private:
    const NoteFolder &folder_;
    std::string noteName_;
    File file_;
    std::string name_; // empty while the file has no name
    bool placed_ = false;
};

// What a stamp alone tells of a file met at the note's name (save 7): an
// untouched file is the loaded version (a single look), and an empty one
// holds nothing to lose; a moved one, whose change time moved with it, and
// any other only by its bytes, read only where the size is the loaded
// version's or the save's own: times alone say little (a synchronising
// program may write the same bytes again), and a file of another size,
// however heavy, holds other bytes.
enum class ByStamp { Loaded, Other, ReadToTell };

ByStamp judgeByStamp(const LoadedVersion &loaded, const os::FileStamp &now, bool movedSince)
{
    if (now.size == 0)
        return ByStamp::Loaded;
    if (loaded.known && !movedSince && now == loaded.stamp)
        return ByStamp::Loaded;
    const bool sizeAsLoaded = loaded.known && now.size == loaded.stamp.size;
    const bool sizeAsWritten = loaded.written.known && now.size == loaded.written.size;
    return sizeAsLoaded || sizeAsWritten ? ByStamp::ReadToTell : ByStamp::Other;
}

std::uint64_t digestOf(const File &file)
{
    core::ByteDigest digest;
    file.read([&digest](std::string_view block) { digest.add(block); });
    return digest.value();
}

// Whether `file` holds the loaded bytes, or the very bytes the save writes.
bool holdsLoadedBytes(const LoadedVersion &loaded, const File &file)
{
    const std::uint64_t digest = digestOf(file);
    return (loaded.known && digest == loaded.digest)
           || (loaded.written.known && digest == loaded.written.digest);
}

// Whether the file at `name` (`entry`) is the loaded version. A link is never
// the loaded version here (one loaded through a link is replaced at its
// target), nor is anything but a plain file.
bool isLoadedVersion(const NoteFolder &folder, const std::string &name, const Entry &entry,
                     const LoadedVersion &loaded, bool movedSince)
{
    if (entry.kind != EntryKind::PlainFile)
        return false;
    switch (judgeByStamp(loaded, entry.stamp, movedSince)) {
    case ByStamp::Loaded:
        return true;
    case ByStamp::Other:
        return false;
    case ByStamp::ReadToTell:
        break;
    }
    return holdsLoadedBytes(loaded, folder.openToRead(name));
}

// Copies the file at `from` in `folder` to the first free kept name in the
// folder of the title (naming.listedIn), durably; `copied` receives a digest
// of what it copied. The file at `from` stays (`move` false) or goes once the
// copy is durable.
int keepCopy(const NoteFolder &folder, const std::string &from, const KeptNaming &naming, bool move,
             std::uint64_t &copied)
{
    const NoteFolder &listed = *naming.listedIn;
    const File source = folder.openToRead(from);
    // Whoever may read the version where it was may read it here, no more.
    NewFile copy(listed, true, false);
    listed.carryGroupAndMode(source, copy.file());
    copy.file().copyFrom(source);
    copy.file().flush();
    copied = digestOf(copy.file());
    for (int attempt = 1; attempt <= kMaxVersionsPerSecond; ++attempt) {
        if (copy.giveName(keptFileName(naming, attempt))) {
            listed.flushNames(&copy.file());
            if (move)
                folder.removeName(from);
            return attempt;
        }
    }
    throw EInOutError(IoError::AccessDenied);
}

// A version kept before the note left its name (save 7, delete 3): the file
// kept, and where it was kept by a copy, a digest of the bytes copied (a
// write between the copy and the note's move went into the file, not into
// the copy).
struct KeptBefore {
    os::FileId id;
    bool copied = false;
    std::uint64_t digest = 0;
};

// Gives the file at `from` the first free kept name: a second name (`move`
// false: it stays at `from` too) or its only one; a copy where the versions
// are kept in the folder of the title (naming.listedIn). Never in the place
// of another file. Returns the try; AccessDenied where none was free.
int keepUnder(const NoteFolder &folder, const std::string &from, const KeptNaming &naming,
              bool move, KeptBefore *kept = nullptr)
{
    if (naming.listedIn != nullptr) {
        std::uint64_t copied = 0;
        const int attempt = keepCopy(folder, from, naming, move, copied);
        if (kept != nullptr) {
            kept->copied = true;
            kept->digest = copied;
        }
        return attempt;
    }
    for (int attempt = 1; attempt <= kMaxVersionsPerSecond; ++attempt) {
        const std::string name = keptFileName(naming, attempt);
        if (move ? folder.renameNoReplace(from, name) : folder.addName(from, name))
            return attempt;
    }
    throw EInOutError(IoError::AccessDenied);
}

// Save 7, delete 3: what stands at the note's name before it goes; another
// program's version is kept at once under a second name, made durable, so
// that whatever the steps after it do, and whatever a power cut leaves of
// them, its bytes are listed. `kept` receives the file kept.
int keepStandingOtherVersion(const NoteFolder &folder, const std::string &name,
                             const LoadedVersion &loaded, const KeptNaming &naming,
                             const File *through, KeptBefore &kept)
{
    const Entry entry = folder.look(name);
    if (entry.kind == EntryKind::Nothing || isLoadedVersion(folder, name, entry, loaded, false))
        return 0;
    const int attempt = keepUnder(folder, name, naming, false, &kept);
    folder.flushNames(through);
    kept.id = entry.stamp.id;
    return attempt;
}

// Save 8, delete 5: what the note's name held, now at the hidden name
// `aside`, out of every other program's way: gone where it is the loaded
// version or was kept before (`keptBefore`), else kept under a name of its
// own. One that cannot be compared (another program holds it open) is
// another version too. Returns the try kept, 0 where none was needed; throws
// where it can neither be judged nor kept.
int removeOrKeepMovedAside(const NoteFolder &folder, const std::string &aside,
                           const LoadedVersion &loaded, const KeptNaming &naming,
                           const KeptBefore *keptBefore)
{
    const Entry entry = folder.look(aside);
    if (entry.kind == EntryKind::Nothing)
        throw EInOutError(IoError::FileNotFound);
    bool isLoaded = false;
    try {
        isLoaded =
            keptBefore != nullptr && entry.stamp.id == keptBefore->id
            && (!keptBefore->copied || digestOf(folder.openToRead(aside)) == keptBefore->digest);
        if (!isLoaded)
            isLoaded = isLoadedVersion(folder, aside, entry, loaded, true);
    } catch (const EInOutError &) {
        isLoaded = false;
    }
    if (isLoaded) {
        folder.removeName(aside);
        return 0;
    }
    return keepUnder(folder, aside, naming, true);
}

// The name of the copy of the old bytes that a save in place keeps beside
// the note `noteName`: "plan~.txt" for "plan.txt", "plan~2.txt" where that is
// taken, shortened where needed to fit a name's 255 bytes and `room` units
// (listedNameRoom).
std::string copyName(const std::string &noteName, int attempt, std::size_t room)
{
    std::string stem = noteName;
    std::string extension;
    if (core::hasNoteExtension(stem)) {
        extension = stem.substr(stem.size() - core::kNoteExtension.size());
        stem.resize(stem.size() - extension.size());
    }
    const std::string mark = attempt == 1 ? "~" : '~' + std::to_string(attempt);
    return core::fittedName(std::move(stem), mark + extension, core::kMaxNameBytes, room);
}

// Whether every "~" copy of the note `noteName` keeps a character of its stem
// within `room` units.
bool copiesFit(const std::string &noteName, std::size_t room)
{
    const std::size_t extension =
        core::hasNoteExtension(noteName) ? core::kNoteExtension.size() : 0;
    const std::string longest = copyName(noteName, kMaxCopies, room);
    return core::utf16Units(longest) <= room
           && longest.size() > 1 + std::to_string(kMaxCopies).size() + extension;
}

bool sameBytes(const NoteFolder &folder, const std::string &a, const std::string &b)
{
    try {
        const File first = folder.openToRead(a);
        const File second = folder.openToRead(b);
        if (first.stamp().size != second.stamp().size)
            return false;
        core::ByteDigest one, two;
        first.read([&one](std::string_view block) { one.add(block); });
        second.read([&two](std::string_view block) { two.add(block); });
        return one.value() == two.value();
    } catch (const EInOutError &) {
        return false;
    }
}

// Whether the file at `name` (`entry`) is the same file as the one at `other`.
bool sameFile(const NoteFolder &folder, const Entry &entry, const std::string &other)
{
    const Entry there = folder.look(other);
    return there.kind == EntryKind::PlainFile && there.stamp.id == entry.stamp.id;
}

// Save 3: the "~" copies of the note that a crash left beside it (a save in
// place that did not get to remove its copy), each known as the store's own
// by its mark alone (copyMarkName): one that holds what the note holds is of
// no use and goes; one with other bytes (the old text of a note that was cut)
// loses its mark and stays, listed, the user's from now on. A "~" note
// without the mark is the user's, whatever it holds. The copies' names are
// fitted to `room` as every save fits them (copyName), so that the marks
// agree. Save 9 makes the removal durable.
void removeLeftoverCopies(const NoteFolder &folder, const std::string &noteName, std::size_t room)
{
    for (int attempt = 1; attempt <= kMaxCopies; ++attempt) {
        const std::string copy = copyName(noteName, attempt, room);
        const Entry entry = folder.look(copy);
        if (entry.kind == EntryKind::Nothing)
            return;
        if (entry.kind != EntryKind::PlainFile || entry.names < 2)
            continue;
        const std::string mark = copyMarkName(copy);
        if (!sameFile(folder, entry, mark))
            continue;
        if (sameBytes(folder, copy, noteName))
            folder.removeName(copy);
        folder.removeName(mark);
    }
}

// Save 3: the hidden files that a kill, a crash or another instance left
// and that may hold a note's version (a note swapped out or moved aside, not
// yet judged). One named after its note is compared with what stands at that
// note's name now: it goes where it holds the same bytes, else it is kept as
// a version of that note. One whose name tells no note (an older version's,
// or one whose note's name was drawn and no name of the folder draws it any
// more) is compared with the note `noteName` being saved, and kept as a
// version of it where it holds other bytes. A save that keeps nothing (no
// label to name a version by) removes only those that hold what their note
// holds, and leaves the others for a later one. A save through a
// link into a folder outside the notes folder (naming.listedIn) settles only
// the note's own, and keeps them where its title lies. Save 9 makes it
// durable.
void settleLeftovers(const NoteFolder &folder, const std::string &folderPath,
                     const std::string &noteName, const KeptNaming &naming)
{
    const std::vector<Leftover> leftovers = tidyLeftoverHiddenFiles(folder, folderPath);
    for (const Leftover &leftover : leftovers) {
        const bool tellsNoNote = leftover.note.empty();
        if (naming.listedIn != nullptr && leftover.note != noteName)
            continue;
        const std::string &note = tellsNoNote ? noteName : leftover.note;
        try {
            if (folder.look(leftover.name).kind != EntryKind::PlainFile)
                continue;
            if (folder.look(note).kind == EntryKind::PlainFile
                && sameBytes(folder, leftover.name, note)) {
                folder.removeName(leftover.name);
                continue;
            }
            if (naming.label.empty())
                continue;
            if (tellsNoNote || naming.listedIn != nullptr) {
                keepUnder(folder, leftover.name, naming, true);
                continue;
            }
            std::string stem = leftover.note;
            if (core::hasNoteExtension(stem))
                stem.resize(stem.size() - core::kNoteExtension.size());
            // Fitted to the bound on a note's path in the folder it lies in.
            keepUnder(folder, leftover.name,
                      KeptNaming{stem, naming.label, naming.time, folderPath, nullptr}, true);
        } catch (const EInOutError &) {
            // In use, or not to be kept now: it stays for a later save.
        }
    }
}

// The new file stands at the note's name: its stamp is what was written.
void tookItsPlace(NewFile &temp, const File &spare, SaveOutcome &outcome)
{
    temp.placed();
    outcome.newTextStands = true;
    outcome.written = spare.stamp();
}

// The same where the new file could not be held open through its move (the
// system's replace wants it to itself): it is opened again at the note's
// name, for its stamp and for the flush of save 9, once it stands there.
void tookItsPlaceReopened(const NoteFolder &folder, NewFile &temp, const std::string &name,
                          File &spare, SaveOutcome &outcome)
{
    temp.placed();
    outcome.newTextStands = true;
    outcome.written = folder.look(name).stamp;
    spare = folder.openToFlush(name);
}

// A version kept in save 7 (try `attempt`, the file `kept`) that still
// stands at the note's name because the save failed before it went: the kept
// name goes, for a kept version must never share its file with the live
// note (a later save in place would write into both).
void dropSharedKeptName(const NoteFolder &folder, const std::string &name, const KeptNaming &naming,
                        int attempt, const os::FileId &kept) noexcept
{
    try {
        const std::string keptName = keptFileName(naming, attempt);
        const Entry there = folder.look(keptName);
        const Entry note = folder.look(name);
        if (there.kind == EntryKind::PlainFile && there.stamp.id == kept
            && note.kind == EntryKind::PlainFile && note.stamp.id == kept)
            folder.removeName(keptName);
    } catch (...) {
        // The save fails all the same.
    }
}

// Save 8 on a file system that can exchange two names: one round, false
// where it must go round again (a file came to the note's name meanwhile).
bool exchangeOnce(const NoteFolder &folder, NewFile &temp, const std::string &hidden,
                  const std::string &name, const LoadedVersion &loaded, const KeptNaming &naming,
                  const File &spare, SaveOutcome &outcome)
{
    KeptBefore keptBefore;
    outcome.kept = keepStandingOtherVersion(folder, name, loaded, naming, &spare, keptBefore);
    const bool keptFirst = outcome.kept != 0;
    betweenSteps("judged");
    bool exchanged = false;
    try {
        exchanged = folder.exchange(hidden, name);
    } catch (...) {
        if (keptFirst && !keptBefore.copied)
            dropSharedKeptName(folder, name, naming, outcome.kept, keptBefore.id);
        throw;
    }
    if (!exchanged) {
        if (!folder.capabilities().exchange) {
            // This file system cannot exchange two names after all: what
            // stood at the note's name was judged (and kept) just above, and
            // a write of another program between that look and this rename
            // is lost.
            folder.renameOver(hidden, name);
            tookItsPlace(temp, spare, outcome);
            return true;
        }
        // Nothing at the note's name: the new file takes it, but never the
        // place of a file that came meanwhile.
        if (!folder.renameNoReplace(hidden, name))
            return false;
        tookItsPlace(temp, spare, outcome);
        return true;
    }
    tookItsPlace(temp, spare, outcome);
    betweenSteps("exchanged");
    try {
        if (const int late = removeOrKeepMovedAside(folder, hidden, loaded, naming,
                                                    keptFirst ? &keptBefore : nullptr))
            outcome.kept = late;
    } catch (...) {
        // It can be neither judged nor kept: it goes back, and the save fails.
        // What the exchange brings to the hidden name goes only where it is
        // the new file; a third version that took the note's name meanwhile
        // stays there, for the next run to judge (save 3).
        if (folder.exchange(hidden, name)) {
            outcome.newTextStands = false;
            const Entry back = folder.look(hidden);
            if (back.kind == EntryKind::PlainFile && back.stamp.id == spare.stamp().id)
                folder.removeName(hidden);
        }
        throw;
    }
    return true;
}

// Save 8 where the system replaces a file keeping a backup (Windows): one
// round, false where it must go round again.
bool replaceOnce(const NoteFolder &folder, NewFile &temp, const std::string &hidden,
                 const std::string &name, const LoadedVersion &loaded, const KeptNaming &naming,
                 std::size_t room, File &spare, SaveOutcome &outcome)
{
    const Entry entry = folder.look(name);
    if (entry.kind == EntryKind::Nothing) {
        if (!folder.renameNoReplace(hidden, name))
            return false;
        tookItsPlaceReopened(folder, temp, name, spare, outcome);
        return true;
    }
    // Save 8 (Windows): the backup is named as the copy of a save in place
    // is, listed: should a power cut fall between the replace's two renames,
    // the old text is whole under that name. It bears no mark
    // (copyMarkName), so no later save takes it for its own: it stays,
    // listed, for the user.
    std::string backup;
    for (int attempt = 1; backup.empty(); ++attempt) {
        if (attempt > kMaxCopies)
            throwNameTaken();
        std::string candidate = copyName(name, attempt, room);
        if (folder.look(candidate).kind == EntryKind::Nothing)
            backup = std::move(candidate);
    }
    // A link that another program put in the note's place is its version:
    // moved aside and kept as it is; then the new file takes the free name.
    if (entry.kind != EntryKind::PlainFile) {
        if (!folder.renameNoReplace(name, backup))
            return false;
        betweenSteps("moved aside");
        try {
            outcome.kept = removeOrKeepMovedAside(folder, backup, loaded, naming, nullptr);
        } catch (...) {
            folder.renameNoReplace(backup, name);
            throw;
        }
        return false;
    }
    switch (folder.replaceKeepingBackup(name, hidden, backup)) {
    case os::ReplaceOutcome::Replaced:
        break;
    case os::ReplaceOutcome::NoteMissing:
        return false;
    case os::ReplaceOutcome::NotReplaced:
    case os::ReplaceOutcome::NotMoved:
        // Nothing changed, or the system put the note back from its backup:
        // the note is in use, or not ours to change. What the system put
        // back is made durable before the save fails.
        try {
            const File note = folder.openToFlush(name);
            folder.flushNames(&note);
        } catch (const EInOutError &) {
            // In use for writing too: as durable as the system made it.
        }
        throw EInOutError(IoError::AccessDenied);
    case os::ReplaceOutcome::BackupOnly:
        // What stood at the note's name is at the backup; the new file was
        // not moved. Where the name is still free it takes it now; where
        // another program's file took it meanwhile, what stood there before
        // is judged (and kept where it is another version), and the next
        // round judges the newcomer.
        if (!folder.renameNoReplace(hidden, name)) {
            outcome.kept = removeOrKeepMovedAside(folder, backup, loaded, naming, nullptr);
            return false;
        }
        break;
    }
    tookItsPlaceReopened(folder, temp, name, spare, outcome);
    // The replace is durable before its backup goes: a power cut must not
    // find the backup gone and the new file not yet at the note's name.
    folder.flushNames(&spare);
    betweenSteps("exchanged");
    try {
        outcome.kept = removeOrKeepMovedAside(folder, backup, loaded, naming, nullptr);
    } catch (...) {
        // It can be neither judged nor kept: it goes back over the new file,
        // and the save fails.
        try {
            // Only over the new file: a third version that took the note's
            // name meanwhile stays the note, the backup listed beside it.
            const Entry now = folder.look(name);
            if (now.kind == EntryKind::PlainFile && now.stamp.id == outcome.written.id) {
                folder.renameOver(backup, name);
                outcome.newTextStands = false;
            }
        } catch (const EInOutError &) {
            // The new file stays the note; the backup stays to be found.
        }
        throw;
    }
    return true;
}

// Save 5-9 for a new file: its bytes made durable, it takes the note's
// place, and what it replaces is judged.
void placeNewFile(const NoteFolder &folder, NewFile &temp, const std::string &name,
                  const LoadedVersion *loaded, const KeptNaming &naming, std::size_t room,
                  SaveOutcome &outcome)
{
    const os::Capabilities &can = folder.capabilities();
#ifndef ZIMREL_PLANTED_FAULT // tests/store/crash: the broken variant leaves this flush out
    temp.file().flush();
#endif
    const std::string hidden = temp.hiddenName();
    // Held for the stamp of what was written, and as the file through which
    // names are flushed where the folder cannot be flushed itself; not where
    // the system's replace wants the new file to itself.
    File spare = can.replaceKeepingBackup ? File() : temp.file().duplicate();
    // Closed before it takes the note's place, so that an error only the
    // close reports leaves the note as it was.
    temp.file().close();
    betweenSteps("written");
    if (loaded == nullptr) {
        folder.renameOver(hidden, name);
        if (spare)
            tookItsPlace(temp, spare, outcome);
        else
            tookItsPlaceReopened(folder, temp, name, spare, outcome);
    } else {
        // A note that another program takes away and brings back while we
        // look sends us round again; twice is more than any real program does.
        for (int round = 0;; ++round) {
            bool done;
            if (can.exchange) {
                done = exchangeOnce(folder, temp, hidden, name, *loaded, naming, spare, outcome);
            } else if (can.replaceKeepingBackup) {
                done =
                    replaceOnce(folder, temp, hidden, name, *loaded, naming, room, spare, outcome);
            } else {
                // No exchange: what stood at the note's name was judged (and
                // kept) just before, and a write of another program between
                // that look and this rename is lost.
                KeptBefore keptBefore;
                outcome.kept =
                    keepStandingOtherVersion(folder, name, *loaded, naming, &spare, keptBefore);
                betweenSteps("judged");
                folder.renameOver(hidden, name);
                tookItsPlace(temp, spare, outcome);
                done = true;
            }
            if (done)
                break;
            if (round == 2)
                throwNameTaken();
        }
    }
    // Save 9.
    folder.flushNames(spare ? &spare : nullptr);
}

// In place 5-6 and 9: the copy of the note's old bytes, listed under the
// first free "~" name and marked as the store's own by a hidden second name
// (copyMarkName) that is durable before the "~" name is given, so that no
// crash shows the "~" name without the mark. It goes once the new text is on
// disk, or on any failure before that, each name only while it still names
// this very file; it stays where the note could not be given back its old
// bytes.
class OldBytesCopy {
public:
    // `room`: the units its "~" name may take (copyName).
    OldBytesCopy(const NoteFolder &folder, const std::string &noteName, const File &source,
                 const File &note, std::size_t room)
        : folder_(folder), temp_(folder, true, false), room_(room)
    {
        // Whoever may read the note may read its copy, and a version kept
        // from it.
        folder.carryGroupAndMode(note, temp_.file());
        // Held while this save lives: a mark whose "~" name is gone is
        // removed only by a tidying that can take this lock.
        temp_.file().lock();
        id_ = temp_.file().stamp().id;
        int attempt = 1;
        std::string candidate = freeCopyName(noteName, attempt);
        if (!temp_.giveName(copyMarkName(candidate)))
            throwNameTaken();
        mark_ = copyMarkName(candidate);
        try {
            size_ = temp_.file().copyFrom(source);
            temp_.file().flush();
            folder.flushNames(&temp_.file());
            // A "~" name taken meanwhile (another program's): the mark moves
            // to the next free one, durably, before that is given.
            while (!folder.addName(mark_, candidate)) {
                ++attempt;
                candidate = freeCopyName(noteName, attempt);
                if (!folder.renameNoReplace(mark_, copyMarkName(candidate)))
                    throwNameTaken();
                mark_ = copyMarkName(candidate);
                folder.flushNames(&temp_.file());
            }
            name_ = std::move(candidate);
            folder.flushNames(&temp_.file());
        } catch (...) {
            removeNow();
            throw;
        }
    }
    OldBytesCopy(const OldBytesCopy &) = delete;
    OldBytesCopy &operator=(const OldBytesCopy &) = delete;
    ~OldBytesCopy()
    {
        if (!stays_)
            removeNow();
    }

    File &file() { return temp_.file(); }
    std::uint64_t size() const noexcept { return size_; }
    // Its own hidden name: what a kept name is given from.
    const std::string &mark() const noexcept { return mark_; }

    void stays() { stays_ = true; }
    void removeNow() noexcept
    {
        stays_ = true;
        try {
            if (!name_.empty() && ownName(name_)) {
                folder_.removeName(name_);
                folder_.flushNames(&temp_.file());
            }
        } catch (const EInOutError &) {
            // The text is in the note, flushed: a copy that comes back holds
            // the old text whole, and the next save judges it by its mark.
        }
        try {
            if (!mark_.empty() && ownName(mark_))
                folder_.removeName(mark_);
        } catch (const EInOutError &) {
            // A hidden name left: it marks nothing listed.
        }
    }

private:
    // The first "~" name from try `attempt` on that nothing has, nor its mark.
    std::string freeCopyName(const std::string &noteName, int &attempt) const
    {
        for (;; ++attempt) {
            if (attempt > kMaxCopies)
                throwNameTaken();
            std::string candidate = copyName(noteName, attempt, room_);
            if (folder_.look(candidate).kind == EntryKind::Nothing
                && folder_.look(copyMarkName(candidate)).kind == EntryKind::Nothing)
                return candidate;
        }
    }

    bool ownName(const std::string &name) const
    {
        const Entry entry = folder_.look(name);
        return entry.kind == EntryKind::PlainFile && entry.stamp.id == id_;
    }

    const NoteFolder &folder_;
    NewFile temp_;
    std::size_t room_;
    os::FileId id_;
    std::string mark_;
    std::string name_;
    std::uint64_t size_ = 0;
    bool stays_ = false;
};

// How long a save in place waits for another instance's save of the same
// note to end before it takes the note for in use.
constexpr int kLockTries = 300;
constexpr auto kLockWait = std::chrono::milliseconds(10);

void lockForSaving(File &note)
{
    for (int tries = 0; !note.lock(); ++tries) {
        if (tries == kLockTries)
            throw EInOutError(IoError::AccessDenied);
        std::this_thread::sleep_for(kLockWait);
    }
}

// The save in place, steps 4-9: for a note that no new file can stand in
// for. A crash or a power cut part-way leaves the old text whole in the "~"
// copy, or the new text whole in the note.
void writeInPlace(const NoteFolder &folder, const std::string &name, File &note,
                  std::span<const std::string_view> parts, const LoadedVersion *loaded,
                  const KeptNaming &naming, std::size_t room, SaveOutcome &outcome)
{
    // In place 4: one save in place of a note at a time, whichever instance
    // makes it; the lock goes with the note's file when the save ends.
    lockForSaving(note);
    // Room for the new text first: nothing of the note changes after the
    // look below but the store's own write.
    std::uint64_t newSize = 0;
    for (std::string_view part : parts)
        newSize += part.size();
    note.reserve(newSize);
    // The copy needs the old bytes; another program that replaced the note
    // since it was opened has it in use.
    const File source = folder.openToRead(name);
    const os::FileStamp now = source.stamp();
    if (now.id != note.stamp().id)
        throw EInOutError(IoError::AccessDenied);

    // In place 5 and 6.
    OldBytesCopy copy(folder, name, source, note, room);
    const std::uint64_t oldSize = copy.size();
    betweenSteps("copied");

    // In place 7: a note that changed while it was copied (or since) is being
    // written by another program right now: in use. The copy is compared
    // with the loaded version by its bytes, every time: equal times and size
    // tell nothing on a file system whose times are whole seconds.
    if (!(source.stamp() == now) || now.size != oldSize)
        throw EInOutError(IoError::AccessDenied);
    if (loaded != nullptr && oldSize != 0 && !holdsLoadedBytes(*loaded, copy.file())) {
        outcome.kept = keepUnder(folder, copy.mark(), naming, false);
        folder.flushNames(&copy.file());
    }

    // In place 8, the look made again right before the first byte.
    if (!(source.stamp() == now))
        throw EInOutError(IoError::AccessDenied);
    try {
        note.write(parts);
        note.truncate(newSize);
        note.flush();
    } catch (...) {
        try {
            note.copyFrom(copy.file());
            note.truncate(oldSize);
            note.flush();
        } catch (...) {
            copy.stays();
        }
        throw;
    }
    outcome.newTextStands = true;
    outcome.written = note.stamp();
    // In place 9.
    copy.removeNow();
}

// Whether a folder between the notes folder `notes` and the note `path` (a
// path within it) is a link.
bool passesFolderLink(const std::string &notes, const std::string &path)
{
    for (std::size_t at = path.find_first_of("\\/", notes.size()); at != std::string::npos;
         at = path.find_first_of("\\/", at + 1)) {
        if (os::isLink(path.substr(0, at)))
            return true;
    }
    return false;
}

// Whether the link `path` of a note loaded through it still leads to the
// very file that was loaded.
bool leadsToLoaded(const std::string &path, const LoadedVersion &loaded)
{
    if (!loaded.known)
        return true;
    const std::string target = os::finalTarget(path);
    const NoteFolder folder(os::folderOf(target), target);
    const Entry entry = folder.look(os::nameOf(target));
    return entry.kind == EntryKind::PlainFile && entry.stamp.id == loaded.stamp.id;
}

} // namespace

std::string keptTitle(const KeptNaming &naming, int attempt)
{
    const std::string &title = naming.title;
    const std::size_t nameStart = title.find_last_of("\\/") + 1;
    const std::string tail = " (" + naming.label + ' ' + naming.time
                             + (attempt == 1 ? "" : ' ' + std::to_string(attempt)) + ')';
    const std::size_t room = listedNameRoom(naming.folder + title.substr(0, nameStart));
    std::string name = core::fittedName(
        title.substr(nameStart), tail, core::kMaxNameBytes - core::kNoteExtension.size(),
        room > core::kNoteExtension.size() ? room - core::kNoteExtension.size() : 0);
    return title.substr(0, nameStart) + name;
}

void saveNote(const std::string &path, std::span<const std::string_view> parts,
              const LoadedVersion *loadedOnly, const KeptNaming &naming, SaveOutcome &outcome)
{
    // The loaded version together with the bytes this save writes.
    std::optional<LoadedVersion> compared;
    if (loadedOnly != nullptr) {
        compared = *loadedOnly;
        core::ByteDigest digest;
        for (std::string_view part : parts) {
            digest.add(part);
            compared->written.size += part.size();
        }
        compared->written.known = true;
        compared->written.digest = digest.value();
    }
    const LoadedVersion *loaded = compared ? &*compared : nullptr;
    // Save 2: only a note loaded through a link (or written over whatever is
    // there) follows it: a link that another program put in the note's place
    // is its change, kept as it is, and its target is never written.
    // A link re-pointed since the load, or whose target another file took,
    // leads elsewhere than to the file that was loaded: another program's
    // change like any link met where none was loaded.
    const bool follow = loaded == nullptr || (loaded->link && leadsToLoaded(path, *loaded));
    const std::string target = follow ? os::finalTarget(path) : path;
    const std::string name = os::nameOf(target);
    const std::string folderPath = os::folderOf(target);
    const NoteFolder folder(folderPath, target);
    // Every name a save or a delete of the note gives beside it fits, or the
    // note is refused before its first step: a note saved once can be saved
    // and deleted again. The listed ones ("~" copies, kept versions) are
    // fitted to the folder of the note as the list has it.
    const std::size_t room = listedNameRoom(os::folderOf(path));
    if (!folder.fits(kLongestHiddenName) || !copiesFit(name, room)
        || !folder.fits(copyName(name, kMaxCopies, room).size())
        || (loadedOnly != nullptr && !keptNamesFit(naming)))
        throw EInOutError(IoError::InvalidFilename);
    const os::Capabilities &can = folder.capabilities();
    const Entry entry = folder.look(name);
    outcome.folder = folder.identity();
    // Save 2: a folder of the title that is a link leads the save where the
    // note was loaded, or nowhere: one swapped in or re-pointed since the
    // load is another program's change, and nothing is written through it.
    if (loaded != nullptr && loaded->known && loaded->folder != os::FileId{}
        && outcome.folder != loaded->folder && passesFolderLink(naming.folder, path))
        throw EInOutError(IoError::AccessDenied);
    // Save 2: the versions a save keeps are listed under the note's title,
    // in the notes folder, also where the note's file lies elsewhere.
    std::optional<NoteFolder> listed;
    KeptNaming keeping = naming;
    if (loaded != nullptr && target != path) {
        listed.emplace(os::folderOf(path), path);
        if (listed->identity() != outcome.folder)
            keeping.listedIn = &*listed;
    }
    WhatStands what;
    what.exists = entry.kind != EntryKind::Nothing;
    what.link = entry.kind == EntryKind::Link;
    what.plainFile = entry.kind == EntryKind::PlainFile;
    what.readOnly = entry.readOnly;
    SaveWay way = chooseSaveWay(what, can);
    if (way == SaveWay::RefuseNotAFile || way == SaveWay::RefuseReadOnly)
        throw EInOutError(IoError::AccessDenied);
    File note;
    if (way != SaveWay::NewFile) {
        note = folder.openNote(name);
        // Another save may have renamed its file over the note since the look
        // above, leaving that file with no name at all: what counts is the
        // file opened, and one without other names has no links to keep.
        what.otherNames = note.names() > 1;
        what.readable = folder.mayRead(name);
        way = chooseSaveWay(what, can);
    }
    betweenSteps("looked");

    // Save 3.
    if (way != SaveWay::NewFile)
        removeLeftoverCopies(folder, name, room);
    settleLeftovers(folder, folderPath, name, keeping);
    if (way == SaveWay::NewFile || way == SaveWay::Replace) {
        // Save 4: whether a new file can take the note's access shows only
        // in trying. The note is exchanged into the new file's hidden name
        // where the save compares what it replaces.
        NewFile temp(folder, false, way == SaveWay::NewFile,
                     loaded != nullptr && can.exchange ? name : std::string());
        what.accessCarried = way == SaveWay::NewFile || folder.carryAccess(name, note, temp.file());
        way = chooseSaveWay(what, can);
        if (way == SaveWay::NewFile || way == SaveWay::Replace) {
            temp.file().write(parts);
            note = File();
            placeNewFile(folder, temp, name, loaded, keeping, room, outcome);
            return;
        }
    }
    if (way != SaveWay::InPlace)
        throw EInOutError(IoError::AccessDenied);
    writeInPlace(folder, name, note, parts, loaded, keeping, room, outcome);
}

int deleteNote(const std::string &path, const LoadedVersion &loaded,
               const KeptNaming &naming) noexcept
{
    try {
        const std::string name = os::nameOf(path);
        const NoteFolder folder(os::folderOf(path), path);
        if (!folder.fits(kLongestHiddenName) || !keptNamesFit(naming))
            return 0;
        // Delete 1: nothing is deleted through a folder link swapped in since
        // the load (save 2).
        if (loaded.known && loaded.folder != os::FileId{} && folder.identity() != loaded.folder
            && passesFolderLink(naming.folder, path))
            return 0;
        const Entry entry = folder.look(name);
        if (entry.kind == EntryKind::Nothing)
            return 0;
        const bool link = entry.kind == EntryKind::Link;
        // Delete 1: unlink() asks only the folder; the note's own write
        // permission decides, as it does on Windows. A file without a write
        // bit is read-only for root as well, whom the access check lets
        // through.
        if (!link && (entry.readOnly || !folder.mayWrite(name)))
            return 0;
        // Delete 2: until the folder is flushed, a power cut can bring the
        // note back; where the folder cannot be flushed itself, the note,
        // opened before it goes, is the file to flush its names through.
        File held;
        if (!link && folder.needsAFileToFlushNames()) {
            try {
                held = folder.openToFlush(name);
            } catch (const EInOutError &) {
                // Not durable, as any delete on such a folder without it.
            }
        }
        const File *through = held ? &held : nullptr;
        // A note loaded through its link is deleted as a link: its target
        // stays, and with it every byte anyone wrote.
        if (link && loaded.link) {
            if (folder.removeName(name))
                folder.flushNames(through);
            return 0;
        }
        // Delete 3.
        KeptBefore keptBefore;
        int kept = 0;
        if (folder.capabilities().secondNames)
            kept = keepStandingOtherVersion(folder, name, loaded, naming, through, keptBefore);
        betweenSteps("looked");
        // Delete 4: out of every other program's way in one step.
        const std::string aside = hiddenName(folder, name);
        try {
            folder.renameOver(name, aside);
        } catch (const EInOutError &) {
            // The note stays: the name kept for it is a second name of the
            // same file, of no use.
            if (kept != 0)
                folder.removeName(keptFileName(naming, kept));
            return 0;
        }
        betweenSteps("moved aside");
        // Delete 5.
        try {
            if (const int late = removeOrKeepMovedAside(folder, aside, loaded, naming,
                                                        kept != 0 ? &keptBefore : nullptr))
                kept = late;
        } catch (...) {
            // Another program's version that cannot be kept: the note stays,
            // back at its name unless another file took it meanwhile.
            folder.renameNoReplace(aside, name);
        }
        // Delete 6.
        folder.flushNames(through);
        return kept;
    } catch (...) {
        // Deleting a note reports nothing: the note stays.
        return 0;
    }
}

} // namespace store
