#include "store/NoteStore.h"

#include "store/NoteReading.h"
#include "store/NoteSaving.h"

#include "store/EInOutError.h"
#include "store/FolderWalk.h"
#include "store/core/ByteDigest.h"
#include "store/core/LineSplitter.h"
#include "store/core/NoteCost.h"
#include "store/core/NoteNames.h"
#include "store/os/ErrorTable.h"
#include "store/os/Files.h"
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

// The store's own look inside a stamp: the loaded version, as plain data.
struct StampAccess {
    static void set(NoteStamp &stamp, const LoadedVersion &version)
    {
        stamp.known_ = version.known;
        stamp.link_ = version.link;
        stamp.volume_ = version.stamp.id.volume;
        stamp.fileHigh_ = version.stamp.id.fileHigh;
        stamp.fileLow_ = version.stamp.id.fileLow;
        stamp.size_ = version.stamp.size;
        stamp.modified_ = version.stamp.modified;
        stamp.changed_ = version.stamp.changed;
        stamp.digest_ = version.digest;
        stamp.folderVolume_ = version.folder.volume;
        stamp.folderHigh_ = version.folder.fileHigh;
        stamp.folderLow_ = version.folder.fileLow;
    }

    static LoadedVersion versionOf(const NoteStamp &stamp)
    {
        return LoadedVersion{
            stamp.known_,
            stamp.link_,
            os::FileStamp{os::FileId{stamp.volume_, stamp.fileHigh_, stamp.fileLow_}, stamp.size_,
                          stamp.modified_, stamp.changed_},
            stamp.digest_,
            {},
            os::FileId{stamp.folderVolume_, stamp.folderHigh_, stamp.folderLow_}};
    }
};

namespace {

// The folder the note's file at `path` lies in, links followed; nothing
// where it cannot be told (the read stands all the same, and its save does
// not ask).
os::FileId folderOfLoaded(const std::string &path) noexcept
{
    try {
        return os::NoteFolder(os::folderOf(os::finalTarget(path)), path).identity();
    } catch (...) {
        return {};
    }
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
            StampAccess::set(
                *loaded, LoadedVersion{true, link, file, digest.value(), {}, folderOfLoaded(path)});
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
        const LoadedVersion version = StampAccess::versionOf(loaded);
        const KeptNaming naming{title, std::string(label), localTimeText(), folder};
        SaveOutcome outcome;
        // Wherever the new text stands, failed or not, `loaded` says so: the
        // window that goes on holding the note meets its own save as no change.
        auto takeWhatStands = [&] {
            if (!outcome.newTextStands)
                return;
            core::ByteDigest digest;
            for (std::string_view part : parts)
                digest.add(part);
            StampAccess::set(
                loaded,
                LoadedVersion{
                    true, version.link, outcome.written, digest.value(), {}, outcome.folder});
        };
        try {
            saveNote(resolveNoteFile(folder, title), parts, &version, naming, outcome);
        } catch (...) {
            takeWhatStands();
            throw;
        }
        takeWhatStands();
        return outcome.kept == 0 ? std::string() : keptTitle(naming, outcome.kept);
    });
}

void WriteNoteFile(const std::string &folder, const std::string &title, std::string_view text,
                   KeepingNothing)
{
    asStoreError([&] {
        requireValidTitle(folder, title);
        createNotesFolder(folder);
        SaveOutcome outcome;
        saveNote(resolveNoteFile(folder, title), fileParts(text), nullptr, KeptNaming{}, outcome);
    });
}

std::string DeleteNoteFile(const std::string &folder, const std::string &title,
                           const NoteStamp &loaded, std::string_view label)
{
    return asStoreError([&] {
        requireValidTitle(folder, title);
        const KeptNaming naming{title, std::string(label), localTimeText(), folder};
        const int kept =
            deleteNote(resolveNoteFile(folder, title), StampAccess::versionOf(loaded), naming);
        return kept == 0 ? std::string() : keptTitle(naming, kept);
    });
}

} // namespace store
