/*
 * Splits a note's path into folder and name, follows links step by step to the file at their end,
 * and opens a folder for calls that name files relative to its descriptor. What the constructor
 * managed to open decides later which call flush can use.
 */
#include "store/os/PosixFolder.h"

#include "store/os/PosixErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace store::os {

namespace {

constexpr int kMaxLinkHops = 40;

const char *folderArgument(const std::string &folder)
{
    return folder.empty() ? "." : folder.c_str();
}

} // namespace

std::string folderOf(const std::string &path)
{
    // The slash stays in the result, so nameOf can cut by its length and finalTarget can append to
    // it: "notes/plan.txt" gives "notes/", "plan.txt" gives "".
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string &path)
{
    return path.substr(folderOf(path).size());
}

std::string finalTarget(const std::string &path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        // readlink cuts a long target without an error. The spare byte shows it: st_size 300 gives
        // 301 bytes, and a length of 301 means the link may be longer.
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

Folder::Folder(const std::string &folder, const std::string &errorPath)
{
    fd_.reset(::open(folderArgument(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A reset on an empty descriptor closes nothing, so errno still comes from the failed open.
    readable_ = fd_.isOpen();
#ifdef O_PATH
    // A folder that may be written but not listed still takes notes.
    if (!readable_ && errno == EACCES)
        fd_.reset(::open(folderArgument(folder), O_PATH | O_DIRECTORY | O_CLOEXEC));
#endif
    if (!fd_.isOpen())
        throwForErrno(errno, errorPath);
}

void Folder::flush(int fileOnIt) const
{
    if (readable_)
        ::fsync(fd_.get());
    else if (fileOnIt >= 0)
        ::syncfs(fileOnIt);
}

} // namespace store::os
