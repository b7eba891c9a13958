#include "store/NoteStore.h"

#include "store/EInOutError.h"
#include "store/core/LineSplitter.h"
#include "store/core/NoteCost.h"
#include "store/core/NoteListing.h"
#include "store/core/NoteNames.h"
#include "store/os/Os.h"

#include <algorithm>
#include <array>
#include <new>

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

void requireValidTitle(std::string_view title)
{
    if (!core::isValidTitle(title))
        throw EInOutError(IoError::InvalidFilename);
}

// The note file of a title. Where the file system tells letter case apart, a
// title also opens a file whose extension differs only in case (Report.TXT),
// as it does on Windows; the exact name wins when both exist.
std::string resolveNoteFile(const std::string &folder, std::string_view title)
{
    std::string path = core::notePath(folder, title);
    if (os::entryExists(path))
        return path;
    const std::size_t nameStart = core::fileNameStart(path);
    const std::string parent = path.substr(0, nameStart);
    const std::string_view name = std::string_view(path).substr(nameStart);
    os::FolderId id;
    std::vector<os::FolderEntry> entries;
    if (nameStart == 0 || !os::listFolder(parent, id, entries))
        return path;
    const os::FolderEntry *first = nullptr;
    for (const os::FolderEntry &entry : entries) {
        if (!entry.isFolder && core::isExtensionCaseVariant(entry.name, name)
            && (first == nullptr || core::listsBefore(entry.name, first->name)))
            first = &entry;
    }
    return first == nullptr ? path : parent + first->name;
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

NoteTitles ListNoteTitles(const std::string &folder)
{
    return asStoreError([&] { return core::NoteListing(folder).takeTitles(); });
}

std::string NoteFileName(const std::string &folder, const std::string &title)
{
    return asStoreError([&] { return folder + title + std::string(core::kNoteExtension); });
}

void ReadNoteFile(const std::string &folder, const std::string &title, const LineSink &onLine)
{
    // What the caller's own sink throws is the caller's and passes unchanged.
    bool inSink = false;
    try {
        requireValidTitle(title);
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
        os::readFile(resolveNoteFile(folder, title), [&](std::string_view block) {
            cost.addBytes(block.size());
            refuseTooLarge();
            splitter.feed(block);
        });
        splitter.finish();
    } catch (const std::bad_alloc &) {
        if (inSink)
            throw;
        throw EInOutError(IoError::NotEnoughMemory);
    }
}

void WriteNoteFile(const std::string &folder, const std::string &title, std::string_view text)
{
    asStoreError([&] {
        requireValidTitle(title);
        createNotesFolder(folder);
        // A loaded text already ends in CR LF; adding another at every save would
        // make the note grow by an empty line each time it is saved.
        const std::string_view ending = text.ends_with(kLineEnd) ? std::string_view() : kLineEnd;
        const std::array<std::string_view, 2> parts{text, ending};
        os::replaceFile(resolveNoteFile(folder, title), parts);
    });
}

void DeleteNoteFile(const std::string &folder, const std::string &title)
{
    asStoreError([&] {
        requireValidTitle(title);
        os::deleteFile(resolveNoteFile(folder, title));
    });
}

} // namespace store
