#include "store/os/PosixTempNames.h"

#include "store/core/ByteDigest.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

namespace store::os {

namespace {

constexpr std::string_view kTempPrefix = ".zimrel-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kWriterDigits = 16;
// Where this process cannot tell its machine, boot or namespace: a writer
// that never counts as this process's own.
constexpr std::string_view kUnknownWriter = "0000000000000000";
// A save takes seconds: a temporary file untouched for a day is left over,
// whoever made it.
constexpr std::time_t kLeftoverAfter = 24 * 60 * 60;

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

// The first line of a small system file, or an empty string.
std::string firstLineOf(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[128];
    ssize_t got = 0;
    do
        got = ::read(fd, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return {};
    const std::string_view text(buffer, static_cast<std::size_t>(got));
    return std::string(text.substr(0, text.find('\n')));
}

// This machine, this boot of it and this process's PID namespace, in
// kWriterDigits hexadecimal digits: a process id tells whether a process is
// gone only within all three. A boot has an id of its own on every machine,
// and a namespace's inode is another namespace's only once the first one and
// all its processes are gone.
std::string writerOfThisProcess()
{
    const std::string boot = firstLineOf("/proc/sys/kernel/random/boot_id");
    struct stat pids {};
    if (boot.empty() || ::stat("/proc/self/ns/pid", &pids) != 0)
        return std::string(kUnknownWriter);
    std::string machine = firstLineOf("/etc/machine-id");
    if (machine.empty())
        machine = firstLineOf("/var/lib/dbus/machine-id");
    const std::string all = machine + '\n' + boot + '\n' + std::to_string(pids.st_dev) + ':'
                            + std::to_string(pids.st_ino);
    std::uint64_t digest = core::ByteDigest::of(all);
    if (digest == 0)
        digest = 1;
    char digits[kWriterDigits + 1] = {};
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(digest));
    return digits;
}

// What one process knows for its temporary files. A forked child is another
// process, perhaps in another namespace: it starts afresh.
struct ProcessState {
    pid_t pid = 0;
    std::string writer;
    std::set<std::string> tidiedFolders;
};

std::mutex stateLock;

// Needs stateLock held.
ProcessState &thisProcess()
{
    static ProcessState state;
    if (state.pid != ::getpid())
        state = ProcessState{::getpid(), writerOfThisProcess(), {}};
    return state;
}

// A temporary file's name of ours: the writer (empty where an earlier version
// made it, ".zimrel-PID-N-CLOCK.tmp", which does not tell its machine) and the
// process id.
struct TempNameParts {
    std::string_view writer;
    pid_t pid = 0;
};

bool isDecimal(std::string_view text, std::uint64_t &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool parseTempName(std::string_view name, TempNameParts &parts)
{
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix))
        return false;
    name.remove_prefix(kTempPrefix.size());
    name.remove_suffix(kTempSuffix.size());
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
    const std::uint64_t pid = isWriter ? numbers[1] : numbers[0];
    if (pid == 0 || pid > std::uint64_t{0x7fffffff})
        return false;
    parts = TempNameParts{isWriter ? fields[0] : std::string_view(), static_cast<pid_t>(pid)};
    return true;
}

bool isGone(pid_t pid)
{
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string tempFileName()
{
    static std::atomic<unsigned> counter{0};
    std::string writer;
    {
        const std::lock_guard<std::mutex> locked(stateLock);
        writer = thisProcess().writer;
    }
    return std::string(kTempPrefix) + writer + '-' + std::to_string(::getpid()) + '-'
           + std::to_string(counter++) + std::string(kTempSuffix);
}

void removeLeftoverTempFiles(const std::string &folder) noexcept
{
    try {
        std::string writer;
        {
            const std::lock_guard<std::mutex> locked(stateLock);
            ProcessState &state = thisProcess();
            if (!state.tidiedFolders.insert(folder).second)
                return;
            writer = state.writer;
        }
        const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.empty() ? "." : folder.c_str()));
        if (!dir)
            return;
        const int dirFd = ::dirfd(dir.get());
        const std::time_t now = std::time(nullptr);
        while (const dirent *entry = ::readdir(dir.get())) {
            TempNameParts parts;
            if (!parseTempName(entry->d_name, parts))
                continue;
            struct stat info {};
            if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISREG(info.st_mode))
                continue;
            const bool old = now - info.st_mtim.tv_sec > kLeftoverAfter;
            const bool oursAndGone =
                writer != kUnknownWriter && parts.writer == writer && isGone(parts.pid);
            if (old || oursAndGone)
                ::unlinkat(dirFd, entry->d_name, 0);
        }
    } catch (...) {
        // Only tidying (memory ran out): the save goes on.
    }
}

} // namespace store::os
