#include "store/os/PosixAccess.h"

#include <attr/error_context.h>
#include <attr/libattr.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace store::os {

namespace {

// The names of a file's extended attributes, each ending in NUL; false when
// they cannot be read. A file system without them has none.
bool attributeNames(int fd, std::vector<char> &names)
{
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0) {
            names.clear();
            return size == 0 || errno == ENOTSUP;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE || attempt == 3)
            return false;
    }
}

bool hasName(const std::vector<char> &names, std::string_view name)
{
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        if (name == names.data() + at)
            return true;
    }
    return false;
}

// libattr's own choice would leave out the access control list (which
// /etc/xattr.conf has it carry over only as permissions) and what that file
// says to skip: every attribute of a note is the note's.
int everyAttribute(const char *, error_context *)
{
    return 1;
}

// Makes the extended attributes of `to` those of `from`, exactly: the access
// control list among them, and none that `to` got from elsewhere (a folder's
// default access control list gives every new file one). False where that
// could not be done.
bool copyExtendedAttributes(int from, int to)
{
    std::vector<char> names;
    std::vector<char> present;
    if (!attributeNames(from, names) || !attributeNames(to, present))
        return false;
    // libattr only adds and replaces: what `to` has beyond `from` goes first.
    bool allCopied = true;
    for (std::size_t at = 0; at < present.size(); at += std::strlen(present.data() + at) + 1) {
        const char *name = present.data() + at;
        if (!hasName(names, name) && ::fremovexattr(to, name) != 0)
            allCopied = false;
    }
    // No error context: the paths would only name the files in its messages.
    return attr_copy_fd(nullptr, from, nullptr, to, everyAttribute, nullptr) == 0 && allCopied;
}

} // namespace

bool copyAccess(int from, const struct stat &old, int to)
{
    // Owner first: changing it clears the set-id bits that fchmod restores.
    if (::fchown(to, old.st_uid, old.st_gid) != 0) {
        struct stat now {};
        if (::fstat(to, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid)
            return false;
    }
    // With an access control list the group bits are its mask: the mode goes
    // last, so that list and mode agree as they did.
    if (!copyExtendedAttributes(from, to) || ::fchmod(to, old.st_mode & 07777) != 0)
        return false;
    // Set-id and sticky bits may be dropped silently where not allowed.
    if ((old.st_mode & 07000) == 0)
        return true;
    struct stat now {};
    return ::fstat(to, &now) == 0 && (now.st_mode & 07777) == (old.st_mode & 07777);
}

} // namespace store::os
