// Reading and replacing note files on POSIX systems.
#include "store/os/Os.h"

#include "store/EInOutError.h"
#include "store/os/PosixErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <vector>

namespace store::os {

namespace {

constexpr int kAccessDenied = 5;
constexpr int kDiskFull = 101;
constexpr std::size_t kReadBlock = 1 << 20;
constexpr int kMaxLinkHops = 40;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int close()
    {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }
    void reset(int fd)
    {
        close();
        fd_ = fd;
    }

private:
    int fd_;
};

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A note file that is a symbolic link stays one: its final target is the file
// that gets replaced. A dangling link leads to the file it would create.
std::string finalTarget(const std::string &path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::vector<char> buffer(static_cast<std::size_t>(std::max<off_t>(info.st_size, 255)) + 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            throwForErrno(errno, current);
        if (static_cast<std::size_t>(length) == buffer.size())
            throwForErrno(ENAMETOOLONG, current);
        const std::string link(buffer.data(), static_cast<std::size_t>(length));
        current = link.starts_with('/') ? link : folderOf(current) + link;
    }
    throwForErrno(ELOOP, path);
}

// The new content on its way: a file beside the note whose name the listing
// never shows. Unless committed it is removed again, whatever went wrong.
class TempFile {
public:
    TempFile(const std::string &folder, const std::string &errorPath, mode_t mode)
    {
        static std::atomic<unsigned> counter{0};
        const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int attempt = 0;; ++attempt) {
            path_ = folder + ".zimrel-" + std::to_string(::getpid()) + '-'
                + std::to_string(counter++) + '-' + std::to_string(clock % 1000000) + ".tmp";
            fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd_.isOpen())
                break;
            if (errno != EEXIST || attempt == 100)
                throwForErrno(errno, errorPath);
        }
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile()
    {
        if (!committed_)
            ::unlink(path_.c_str());
    }

    int fd() const { return fd_.get(); }

    void write(std::span<const std::string_view> parts, const std::string &errorPath)
    {
        for (std::string_view part : parts) {
            while (!part.empty()) {
                const ssize_t written = ::write(fd_.get(), part.data(), part.size());
                if (written < 0 && errno == EINTR)
                    continue;
                if (written < 0)
                    throwForErrno(errno, errorPath);
                if (written == 0)
                    throw EInOutError(kDiskFull);
                part.remove_prefix(static_cast<std::size_t>(written));
            }
        }
    }

    void flushAndClose(const std::string &errorPath)
    {
        if (::fsync(fd_.get()) != 0 || fd_.close() != 0)
            throwForErrno(errno, errorPath);
    }

    void commitAs(const std::string &target)
    {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            throwForErrno(errno, target);
        committed_ = true;
    }

private:
    std::string path_;
    FileDescriptor fd_;
    bool committed_ = false;
};

// Renames are only durable once the folder itself is flushed. The note is in
// place by now, so a failure here is not a failed save.
void flushFolder(const std::string &folder)
{
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

} // namespace

void readFile(const std::string &path, const std::function<void(std::string_view)> &onBlock)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen())
        throwForErrno(errno, path);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throwForErrno(errno, path);
    if (S_ISDIR(info.st_mode))
        throw EInOutError(kAccessDenied);

    const auto expected = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1;
    std::vector<char> buffer(std::clamp<std::size_t>(expected, 4096, kReadBlock));
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwForErrno(errno, path);
        if (got == 0)
            break;
        onBlock(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    if (file.close() != 0)
        throwForErrno(errno, path);
}

void replaceFile(const std::string &path, std::span<const std::string_view> parts)
{
    const std::string target = finalTarget(path);
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        throwForErrno(errno, target);
    if (exists) {
        // rename() would replace a read-only file as long as its folder is
        // writable, and a device or folder by a plain file: refuse both first.
        if (!S_ISREG(existing.st_mode))
            throw EInOutError(kAccessDenied);
        FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!probe.isOpen())
            throwForErrno(errno, target);
    }

    const std::string folder = folderOf(target);
    TempFile temp(folder, target, exists ? 0600 : 0666);
    if (exists) {
        // Owner first: changing it clears the set-id bits that fchmod restores.
        // Neither is worth a failed save: the text matters more than its mode.
        [[maybe_unused]] const int owned = ::fchown(temp.fd(), existing.st_uid, existing.st_gid);
        [[maybe_unused]] const int moded = ::fchmod(temp.fd(), existing.st_mode & 07777);
    }
    temp.write(parts, target);
    temp.flushAndClose(target);
    temp.commitAs(target);
    flushFolder(folder);
}

} // namespace store::os
