#include "store/HiddenNames.h"

#include "store/core/FolderEntries.h"
#include "store/core/NoteNames.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>

namespace store {

namespace {

constexpr std::string_view kPrefix = ".zimrel-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::string_view kCopyMark = "copy-";
constexpr std::size_t kWriterDigits = 16;
// Where this process cannot tell its machine, boot or namespace: a writer
// that never counts as this process's own.
constexpr std::string_view kUnknownWriter = "0000000000000000";
// A save takes seconds: a hidden file given its name a day ago is left
// over, whoever made it.
constexpr std::int64_t kLeftoverAfterSeconds = 24 * 60 * 60;

// What one process knows for its hidden files. A forked child is another
// process, perhaps in another namespace: it starts afresh.
struct ProcessState {
    std::uint64_t id = 0;
    std::string writer;
    std::set<std::string> tidiedFolders;
};

std::mutex stateLock;

// Needs stateLock held.
ProcessState &thisProcess()
{
    static ProcessState state;
    if (state.id != os::idOfThisProcess())
        state = ProcessState{os::idOfThisProcess(), os::writerOfThisProcess(), {}};
    return state;
}

// A hidden name of ours: the writer (empty where an earlier version made it,
// ".zimrel-PID-N-CLOCK.tmp", which does not tell its machine), the process,
// and the note whose version the file may hold (empty where none).
struct HiddenNameParts {
    std::string_view writer;
    std::uint64_t process = 0;
    std::string_view note;
};

bool isDecimal(std::string_view text, std::uint64_t &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool isHex(std::string_view text, std::size_t digits)
{
    return text.size() == digits
           && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string hexOf(std::uint64_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int shift = 60; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xf];
    return text;
}

// FNV-1a: a short name drawn from a long one.
std::string drawnFrom(std::string_view name)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hexOf(hash);
}

bool parseHiddenName(std::string_view name, HiddenNameParts &parts)
{
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return false;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    std::string_view fields[3];
    bool hasNote = false;
    for (int i = 0; i < 3; ++i) {
        const std::size_t dash = name.find('-');
        if (dash == std::string_view::npos) {
            if (i < 2)
                return false;
            fields[i] = name;
            name = std::string_view();
        } else {
            fields[i] = name.substr(0, dash);
            name.remove_prefix(dash + 1);
            hasNote = i == 2;
        }
    }
    const bool isWriter = isHex(fields[0], kWriterDigits);
    std::uint64_t numbers[3] = {};
    if (!isWriter && !isDecimal(fields[0], numbers[0]))
        return false;
    if (!isDecimal(fields[1], numbers[1]) || !isDecimal(fields[2], numbers[2]))
        return false;
    const std::uint64_t process = isWriter ? numbers[1] : numbers[0];
    if (process == 0 || process > std::uint64_t{0x7fffffff})
        return false;
    // Only this version's names carry a note: its whole file name, or one
    // drawn from it.
    if (hasNote && !isWriter)
        return false;
    if (hasNote
        && !(name.starts_with('#') ? isHex(name.substr(1), 16) : core::hasNoteExtension(name)))
        return false;
    parts = HiddenNameParts{isWriter ? fields[0] : std::string_view(), process,
                            hasNote ? name : std::string_view()};
    return true;
}

std::string copyMarkPrefix()
{
    return std::string(kPrefix) + std::string(kCopyMark);
}

// A copy mark whose file has no "~" name (a save cut short before it gave
// one, or a user who removed the copy) marks nothing listed: it goes, unless
// the save that made it still holds the copy's lock. Never throws.
void removeLoneCopyMark(const os::NoteFolder &folder, const std::string &name) noexcept
{
    try {
        const os::Entry entry = folder.look(name);
        if (entry.kind != os::EntryKind::PlainFile || entry.names != 1)
            return;
        os::File file = folder.openToRead(name);
        if (file.lock() && file.stamp().id == entry.stamp.id)
            folder.removeName(name);
    } catch (...) {
        // Only tidying.
    }
}

} // namespace

std::string hiddenName(const os::NoteFolder &folder, const std::string &noteName)
{
    static std::atomic<unsigned> counter{0};
    // kLongestHiddenName counts ten digits for it, as for the process id.
    static_assert(std::numeric_limits<unsigned>::digits10 + 1 <= 10);
    std::string writer;
    {
        const std::lock_guard<std::mutex> locked(stateLock);
        writer = thisProcess().writer;
    }
    std::string name = std::string(kPrefix) + writer + '-' + std::to_string(os::idOfThisProcess())
                       + '-' + std::to_string(counter++);
    if (!noteName.empty()) {
        const std::string whole = name + '-' + noteName + std::string(kSuffix);
        if (folder.fits(whole.size()))
            return whole;
        name += "-#" + drawnFrom(noteName);
    }
    return name + std::string(kSuffix);
}

std::string copyMarkName(const std::string &copyName)
{
    // Every save's check that kLongestHiddenName fits covers the mark too.
    static_assert(kPrefix.size() + kCopyMark.size() + 16 + kSuffix.size() <= kLongestHiddenName);
    return copyMarkPrefix() + drawnFrom(copyName) + std::string(kSuffix);
}

bool isOlderVersionBackup(std::string_view name)
{
#ifdef _WIN32
    return name.size() == 11 && name.starts_with(".z") && name.ends_with(".old")
           && name.substr(2, 5).find_first_not_of("0123456789abcdef") == std::string_view::npos;
#else
    (void)name; // only the Windows versions made them
    return false;
#endif
}

std::vector<Leftover> tidyLeftoverHiddenFiles(const os::NoteFolder &folder,
                                              const std::string &folderPath) noexcept
{
    std::vector<Leftover> found;
    try {
        std::string writer;
        {
            const std::lock_guard<std::mutex> locked(stateLock);
            ProcessState &state = thisProcess();
            if (!state.tidiedFolders.insert(folderPath).second)
                return found;
            writer = state.writer;
        }
        os::FileId id;
        core::FolderEntries entries;
        if (!os::listFolder(folderPath.empty() ? std::string(".") + os::kSeparator : folderPath, id,
                            entries))
            return found;
        std::vector<std::pair<std::string, std::string>> drawnNotes; // name drawn, leftover
        for (std::size_t at = 0; at < entries.size(); ++at) {
            const std::string name(entries.name(at));
            if (name.starts_with(copyMarkPrefix()) && name.ends_with(kSuffix)) {
                removeLoneCopyMark(folder, name);
                continue;
            }
            if (isOlderVersionBackup(name)) {
                found.push_back(Leftover{name, {}});
                continue;
            }
            HiddenNameParts parts;
            if (!parseHiddenName(name, parts))
                continue;
            const os::Entry entry = folder.look(name);
            if (entry.kind != os::EntryKind::PlainFile)
                continue;
            const bool old = os::secondsSinceChanged(entry.stamp) > kLeftoverAfterSeconds;
            const bool oursAndGone = writer != kUnknownWriter && parts.writer == writer
                                     && os::processGone(parts.process);
            if (!old && !oursAndGone)
                continue;
            // An earlier version's name tells neither whether the file
            // only ever held its own bytes nor which note it may be a version of.
            if (parts.writer.empty())
                found.push_back(Leftover{name, {}});
            else if (parts.note.empty())
                folder.removeName(name);
            else if (parts.note[0] == '#')
                drawnNotes.emplace_back(std::string(parts.note.substr(1)), name);
            else
                found.push_back(Leftover{name, std::string(parts.note)});
        }
        // A note whose name was too long to be carried whole: the folder's
        // names tell which it was, or nothing does any more.
        for (std::size_t at = 0; at < entries.size() && !drawnNotes.empty(); ++at) {
            const std::string name(entries.name(at));
            const std::string drawn = drawnFrom(name);
            for (auto it = drawnNotes.begin(); it != drawnNotes.end();) {
                if (it->first == drawn) {
                    found.push_back(Leftover{it->second, name});
                    it = drawnNotes.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto &[drawn, leftover] : drawnNotes)
            found.push_back(Leftover{leftover, {}});
    } catch (...) {
        // Only tidying: the save goes on.
    }
    return found;
}

} // namespace store
