#include "store/NoteStore.h"

#include "store/NoteReading.h"

#include "store/EInOutError.h"
#include "store/FolderWalk.h"
#include "store/core/ByteDigest.h"
#include "store/core/LineSplitter.h"
#include "store/core/NameFit.h"
#include "store/core/NoteCost.h"
#include "store/core/NoteNames.h"
#include "store/os/ErrorTable.h"
#include "store/os/Os.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace store {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool isVariable(std::string_view entry, std::string_view name)
{
    if (entry.size() <= name.size() || entry[name.size()] != '=')
        return false;
    return std::equal(name.begin(), name.end(), entry.begin(), [](char a, char b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

// A title the name rules refuse (core/NoteNames.h), before any call: a name
// the system reserves gets the system's own code for an invalid name.
void requireValidTitle(const std::string &folder, std::string_view title)
{
    switch (core::titleFault(title, os::kNameRules)) {
    case core::TitleFault::None:
        break;
    case core::TitleFault::Reserved:
        throw EInOutError(os::runTimeErrorCode(os::windows::kInvalidName));
    case core::TitleFault::Unlisted:
        throw EInOutError(IoError::InvalidFilename);
    }
    if (!core::fitsPath(folder, title, os::kNameRules))
        throw EInOutError(IoError::InvalidFilename);
}

// The note file of a title. Where the file system tells letter case apart, a
// title also opens a file whose extension differs only in case (Report.TXT),
// as it does on Windows; the exact name wins when both exist, else the first
// variant in listing order. The seven variants are looked up by name: reading
// the folder instead would cost every save of a new note a whole listing of it.
std::string findNoteFile(const std::string &folder, std::string_view title)
{
    std::string path = core::notePath(folder, title, os::kNameRules);
    if (os::entryExists(path) || core::fileNameStart(path, os::kNameRules) == 0)
        return path;
    const std::size_t stem = path.size() - core::kNoteExtension.size();
    std::vector<std::string> variants;
    for (unsigned upper = 1; upper < 8; ++upper) {
        std::string variant = path;
        for (std::size_t letter = 0; letter < 3; ++letter) {
            if ((upper >> letter & 1) != 0)
                variant[stem + 1 + letter] = char(variant[stem + 1 + letter] - 'a' + 'A');
        }
        variants.push_back(std::move(variant));
    }
    std::sort(variants.begin(), variants.end(),
              [](const std::string &a, const std::string &b) { return core::listsBefore(a, b); });
    for (std::string &variant : variants) {
        if (os::entryExists(variant) && !os::leadsToFolder(variant))
            return std::move(variant);
    }
    return path;
}

// The note file of a title whose names are the ones the listing shows it
// under (os::isListedPath): a short name or a folder the listing skips would
// open, replace or delete a note that is listed under another title, or none.
std::string resolveNoteFile(const std::string &folder, std::string_view title)
{
    std::string path = findNoteFile(folder, title);
    if (!os::isListedPath(path, folder.size()))
        throw EInOutError(IoError::InvalidFilename);
    return path;
}

std::string localAppData()
{
    for (const std::string &entry : os::environmentEntries()) {
        if (isVariable(entry, "localappdata"))
            return entry.substr(entry.find('=') + 1);
    }
    return {};
}

std::string notesFolderIn(const std::string &base)
{
    return base + os::kSeparator + "Zimrel" + os::kSeparator;
}

// The notes folder is made one level deep: its parent must exist. The folder
// that "localappdata" names always does on Windows; the user's data folder that
// stands in for it elsewhere may not exist yet in a new account, so that one is
// made first, with its missing parents.
void createNotesFolder(const std::string &folder)
{
    if (localAppData().empty()) {
        const std::string data = os::fallbackDataFolder();
        if (!data.empty() && folder == notesFolderIn(data))
            os::createDataFolder(data);
    }
    os::createFolder(folder);
}

// Runs one operation of the store so that what leaves it is an EInOutError:
// memory running out on the way is one too.
template <typename Operation>
auto asStoreError(Operation &&operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (const std::bad_alloc &) {
        throw EInOutError(IoError::NotEnoughMemory);
    }
}

// The date and time in a note's title: no colons, which Windows refuses in a
// file name.
std::string localTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
    return text;
}

std::string notesFolder()
{
    std::string value = localAppData();
    if (value.empty())
        value = os::fallbackDataFolder();
    return notesFolderIn(value);
}

} // namespace

std::string GetNotesFolder()
{
    return asStoreError(notesFolder);
}

NoteTitles ListNoteTitles(const std::string &folder, NoteTitles room)
{
    return asStoreError([&] { return FolderWalk(folder, std::move(room)).takeTitles(); });
}

std::string NoteFileName(const std::string &folder, const std::string &title)
{
    return asStoreError([&] { return folder + title + std::string(core::kNoteExtension); });
}

// The store's own look inside a stamp.
struct StampAccess {
    static void set(NoteStamp &stamp, const os::FileStamp &file, std::uint64_t digest, bool link)
    {
        stamp.known_ = true;
        stamp.link_ = link;
        stamp.volume_ = file.id.volume;
        stamp.fileHigh_ = file.id.fileHigh;
        stamp.fileLow_ = file.id.fileLow;
        stamp.size_ = file.size;
        stamp.modified_ = file.modified;
        stamp.changed_ = file.changed;
        stamp.digest_ = digest;
    }

    static bool isLink(const NoteStamp &stamp) { return stamp.link_; }

    // Whether the file met may go without being kept: it is the version of
    // `loaded`, or it holds nothing that would be lost, no bytes or the very
    // bytes `written` (of the save's new file; none for a deletion). An
    // untouched file says so by its stamp alone (a single look); a moved one,
    // whose change time moved with it, and any other by its bytes, read only
    // where the sizes agree: times alone say little (a synchronising program
    // may write the same bytes again), and a file of another size, however
    // heavy, holds other bytes.
    static bool needsNoKeeping(const NoteStamp &loaded, const NoteStamp &written,
                               const os::FileStamp &now, bool movedSince,
                               const std::function<void(const os::Guard::BlockSink &)> &readBytes)
    {
        if (now.size == 0)
            return true;
        if (loaded.known_ && !movedSince
            && now
                   == os::FileStamp{os::FolderId{loaded.volume_, loaded.fileHigh_, loaded.fileLow_},
                                    loaded.size_, loaded.modified_, loaded.changed_})
            return true;
        const bool asLoaded = loaded.known_ && now.size == loaded.size_;
        const bool asWritten = now.size == written.size_;
        if (!asLoaded && !asWritten)
            return false;
        core::ByteDigest digest;
        readBytes([&digest](std::string_view block) { digest.add(block); });
        return (asLoaded && digest.value() == loaded.digest_)
               || (asWritten && digest.value() == written.digest_);
    }

    // The size and digest of the bytes a save writes, for needsNoKeeping.
    static NoteStamp bytesOf(const std::array<std::string_view, 2> &parts)
    {
        NoteStamp stamp;
        core::ByteDigest digest;
        for (std::string_view part : parts) {
            digest.add(part);
            stamp.size_ += part.size();
        }
        stamp.digest_ = digest.value();
        return stamp;
    }

    static std::uint64_t digestOf(const NoteStamp &stamp) { return stamp.digest_; }
};

namespace {

// The title of the version of `title` kept at try `attempt`: "<title> (<label>
// <time>)", " 2", " 3" ... before the closing bracket from the second try on,
// the title's last name shortened where the file name would not fit.
std::string keptTitle(const std::string &title, std::string_view label, const std::string &time,
                      int attempt)
{
    const std::size_t nameStart = title.find_last_of("\\/") + 1;
    const std::string tail = " (" + std::string(label) + ' ' + time
                             + (attempt == 1 ? "" : ' ' + std::to_string(attempt)) + ')';
    std::string name = core::fittedName(title.substr(nameStart), tail,
                                        core::kMaxNameBytes - core::kNoteExtension.size());
    return title.substr(0, nameStart) + name;
}

// Never reached in practice: it takes that many kept versions of one note
// within the same second.
constexpr int kMaxVersionsPerSecond = 1000;

// The guard of a save (of the bytes `written`: StampAccess::bytesOf) or a
// delete (`written` as made) of the note `title` read as `loaded`; the
// titles of the kept names it hands out go to `keptTitles` (try 1 first).
os::Guard guardFor(const NoteStamp &loaded, const NoteStamp &written, const std::string &title,
                   std::string_view label, std::vector<std::string> &keptTitles)
{
    os::Guard guard;
    guard.followLink = StampAccess::isLink(loaded);
    guard.isLoaded = [&loaded,
                      &written](const os::FileStamp &now, bool movedSince,
                                const std::function<void(const os::Guard::BlockSink &)> &read) {
        return StampAccess::needsNoKeeping(loaded, written, now, movedSince, read);
    };
    guard.keptName = [&keptTitles, title, label = std::string(label),
                      time = localTimeText()](int attempt) {
        while (keptTitles.size() < std::size_t(attempt))
            keptTitles.push_back(keptTitle(title, label, time, int(keptTitles.size()) + 1));
        const std::string &kept = keptTitles[std::size_t(attempt) - 1];
        return kept.substr(kept.find_last_of("\\/") + 1) + std::string(core::kNoteExtension);
    };
    guard.attempts = kMaxVersionsPerSecond;
    return guard;
}

std::string keptTitleOf(int attempt, const std::vector<std::string> &keptTitles)
{
    return attempt == 0 ? std::string() : keptTitles.at(std::size_t(attempt) - 1);
}

// ReadNoteLines, setting `loaded` where given and telling `onOpened` the size
// of the file it opened before any of its bytes are split into lines (an
// empty file tells nothing).
void readNote(const std::string &folder, const std::string &title, const LineSink &onLine,
              NoteStamp *loaded, const std::function<void(std::uint64_t size)> &onOpened)
{
    // What the caller's own sink throws is the caller's and passes unchanged.
    bool inSink = false;
    try {
        requireValidTitle(folder, title);
        // Weighed before each line is handed over: a note too heavy to open is
        // refused before its first line past the limit.
        core::NoteCost cost;
        auto refuseTooLarge = [&cost] {
            if (cost.tooLarge())
                throw EInOutError(IoError::NotEnoughMemory);
        };
        core::LineSplitter splitter([&](std::string_view line) {
            cost.addLine(line.size());
            refuseTooLarge();
            inSink = true;
            onLine(line);
            inSink = false;
        });
        core::ByteDigest digest;
        os::FileStamp file;
        bool opened = false;
        const std::string path = resolveNoteFile(folder, title);
        const bool link = loaded != nullptr && os::isLink(path);
        os::readFile(
            path, core::kMaxNoteWeight,
            [&](std::string_view block) {
                if (!opened && onOpened)
                    onOpened(file.size);
                opened = true;
                cost.addBytes(block.size());
                refuseTooLarge();
                if (loaded != nullptr)
                    digest.add(block);
                splitter.feed(block);
            },
            &file);
        splitter.finish();
        if (loaded != nullptr)
            StampAccess::set(*loaded, file, digest.value(), link);
    } catch (const std::bad_alloc &) {
        if (inSink)
            throw;
        throw EInOutError(IoError::NotEnoughMemory);
    }
}

void readText(const std::string &folder, const std::string &title, std::string &text,
              NoteStamp *loaded)
{
    text.clear();
    asStoreError([&] {
        readNote(
            folder, title, [&text](std::string_view line) { text.append(line).append(kLineEnd); },
            loaded,
            [&text](std::uint64_t size) {
                // A text grown line by line to many megabytes is copied and
                // given fresh memory again and again, and fresh memory is what
                // a large note costs most; reserved room that the text never
                // fills is never touched. A file of CR LF lines gathers to its
                // own size, and two bytes more when its last line has no line
                // end; a line that ends in LF or CR alone grows by one byte: an
                // eighth more covers lines of eight bytes and longer.
                text.reserve(std::size_t(size + size / 8 + 2));
            });
    });
}

// The text as a note file holds it: followed by CR LF, unless it ends in CR LF
// already (a loaded text does: adding another at every save would make the
// note grow by an empty line each time it is saved).
std::array<std::string_view, 2> fileParts(std::string_view text)
{
    return {text, text.ends_with(kLineEnd) ? std::string_view() : kLineEnd};
}

} // namespace

void ReadNoteLines(const std::string &folder, const std::string &title, const LineSink &onLine)
{
    readNote(folder, title, onLine, nullptr, nullptr);
}

void ReadNoteText(const std::string &folder, const std::string &title, std::string &text)
{
    readText(folder, title, text, nullptr);
}

void ReadNoteFile(const std::string &folder, const std::string &title, std::string &text,
                  NoteStamp &loaded)
{
    NoteStamp read;
    readText(folder, title, text, &read);
    loaded = read;
}

std::string WriteNoteFile(const std::string &folder, const std::string &title,
                          std::string_view text, NoteStamp &loaded, std::string_view label)
{
    return asStoreError([&] {
        requireValidTitle(folder, title);
        createNotesFolder(folder);
        const std::array<std::string_view, 2> parts = fileParts(text);
        const NoteStamp bytes = StampAccess::bytesOf(parts);
        std::vector<std::string> keptTitles;
        const os::Guard guard = guardFor(loaded, bytes, title, label, keptTitles);
        os::FileStamp written;
        const int kept = os::replaceFile(resolveNoteFile(folder, title), parts, guard, &written);
        StampAccess::set(loaded, written, StampAccess::digestOf(bytes), guard.followLink);
        return keptTitleOf(kept, keptTitles);
    });
}

void WriteNoteFile(const std::string &folder, const std::string &title, std::string_view text,
                   OverWhateverIsThere)
{
    asStoreError([&] {
        requireValidTitle(folder, title);
        createNotesFolder(folder);
        os::Guard guard;
        guard.overAnything = true;
        os::replaceFile(resolveNoteFile(folder, title), fileParts(text), guard);
    });
}

std::string DeleteNoteFile(const std::string &folder, const std::string &title,
                           const NoteStamp &loaded, std::string_view label)
{
    return asStoreError([&] {
        requireValidTitle(folder, title);
        std::vector<std::string> keptTitles;
        const NoteStamp nothingWritten;
        const os::Guard guard = guardFor(loaded, nothingWritten, title, label, keptTitles);
        return keptTitleOf(os::deleteFile(resolveNoteFile(folder, title), guard), keptTitles);
    });
}

} // namespace store
