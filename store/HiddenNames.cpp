#include "store/HiddenNames.h"

#include "store/core/FolderEntries.h"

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
constexpr std::size_t kWriterDigits = 16;
// Where this process cannot tell its machine, boot or namespace: a writer
// that never counts as this process's own.
constexpr std::string_view kUnknownWriter = "0000000000000000";
// A save takes seconds: a hidden file untouched for a day is left over,
// whoever made it.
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
// ".zimrel-PID-N-CLOCK.tmp", which does not tell its machine) and the process.
struct HiddenNameParts {
    std::string_view writer;
    std::uint64_t process = 0;
};

bool isDecimal(std::string_view text, std::uint64_t &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool parseHiddenName(std::string_view name, HiddenNameParts &parts)
{
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return false;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    std::string_view fields[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t dash = i < 2 ? name.find('-') : name.size();
        if (dash == std::string_view::npos)
            return false;
        fields[i] = name.substr(0, dash);
        name.remove_prefix(std::min(name.size(), dash + 1));
    }
    std::uint64_t numbers[3] = {};
    const bool isWriter =
        fields[0].size() == kWriterDigits
        && fields[0].find_first_not_of("0123456789abcdef") == std::string_view::npos;
    if (!isWriter && !isDecimal(fields[0], numbers[0]))
        return false;
    if (!isDecimal(fields[1], numbers[1]) || !isDecimal(fields[2], numbers[2]))
        return false;
    const std::uint64_t process = isWriter ? numbers[1] : numbers[0];
    if (process == 0 || process > std::uint64_t{0x7fffffff})
        return false;
    parts = HiddenNameParts{isWriter ? fields[0] : std::string_view(), process};
    return true;
}

} // namespace

std::string hiddenName()
{
    static std::atomic<unsigned> counter{0};
    // kLongestHiddenName counts ten digits for it, as for the process id.
    static_assert(std::numeric_limits<unsigned>::digits10 + 1 <= 10);
    std::string writer;
    {
        const std::lock_guard<std::mutex> locked(stateLock);
        writer = thisProcess().writer;
    }
    return std::string(kPrefix) + writer + '-' + std::to_string(os::idOfThisProcess()) + '-'
           + std::to_string(counter++) + std::string(kSuffix);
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

void removeLeftoverHiddenFiles(const os::NoteFolder &folder, const std::string &folderPath,
                               std::vector<std::string> &olderBackups) noexcept
{
    try {
        std::string writer;
        {
            const std::lock_guard<std::mutex> locked(stateLock);
            ProcessState &state = thisProcess();
            if (!state.tidiedFolders.insert(folderPath).second)
                return;
            writer = state.writer;
        }
        os::FileId id;
        core::FolderEntries entries;
        if (!os::listFolder(folderPath.empty() ? std::string(".") + os::kSeparator : folderPath, id,
                            entries))
            return;
        for (std::size_t at = 0; at < entries.size(); ++at) {
            const std::string name(entries.name(at));
            if (isOlderVersionBackup(name)) {
                olderBackups.push_back(name);
                continue;
            }
            HiddenNameParts parts;
            if (!parseHiddenName(name, parts))
                continue;
            const os::Entry entry = folder.look(name);
            if (entry.kind != os::EntryKind::PlainFile)
                continue;
            const bool old = os::secondsSinceModified(entry.stamp) > kLeftoverAfterSeconds;
            const bool oursAndGone = writer != kUnknownWriter && parts.writer == writer
                                     && os::processGone(parts.process);
            if (old || oursAndGone)
                folder.removeName(name);
        }
    } catch (...) {
        // Only tidying: the save goes on.
    }
}

} // namespace store
