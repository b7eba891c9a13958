/*
 * Construction tries a tmpfs mount first and folder permissions second, and records the one that
 * works in way_, which setReadOnly() and the destructor then follow. Failed attempts collect their
 * reasons in whyNot_. When permissions are used by a process with effective root, the whole
 * process runs as nobody until the object is destroyed.
 */
#include "ReadOnlyFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace support {
#ifdef Q_OS_UNIX
namespace {

// Call this directly after the failed system call, because later calls may overwrite errno.
QByteArray failure(const char *what)
{
    return QByteArray(what) + ": " + std::strerror(errno);
}

} // namespace
#endif

ReadOnlyFolder::ReadOnlyFolder(const QString &folder)
    : path_(QFile::encodeName(QDir::cleanPath(folder)))
{
    if (mount())
        way_ = Way::Mount;
    else if (usePermissions())
        way_ = Way::Permissions;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
#ifdef __linux__
    // A detaching unmount succeeds even while files in it are still open, and uncovers the
    // original folder.
    if (way_ == Way::Mount)
        ::umount2(path_.constData(), MNT_DETACH);
#endif
    if (way_ == Way::Permissions) {
        try {
            // Write permission comes back so that the folder can be deleted later. A failure is
            // only logged, since an exception must not leave a destructor.
            setPermissions(false);
        } catch (const std::exception &e) {
            qWarning("%s", e.what());
        }
    }
    regainPrivileges();
}

bool ReadOnlyFolder::mount()
{
#ifndef __linux__
    whyNot_ = "no file system of its own can be mounted for a test on this system";
    return false;
#else
    if (::mount("zimrel-test", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=8m,mode=0755")
        != 0) {
        whyNot_ = failure("cannot mount a file system for the test");
        return false;
    }
    return true;
#endif
}

// Permissions only keep a process out that the system does not exempt from
// them: root drops to nobody first, and a probe shows that they hold.
bool ReadOnlyFolder::usePermissions()
{
#ifndef Q_OS_UNIX
    whyNot_ += "; and folder permissions do not keep the test out here";
    return false;
#else
    if (::geteuid() == 0 && !dropPrivileges())
        return false;
    const QByteArray probe = path_ + "/.zimrel-probe";
    const auto canCreate = [&probe] {
        // O_EXCL refuses an existing file, so success proves that a new entry could be made in the
        // folder.
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.constData());
        return true;
    };
    // The first probe is the baseline: only true, then false, shows that the permissions caused
    // the refusal. A process exempt from them gets true twice and is turned down.
    try {
        const bool whileWritable = canCreate();
        setPermissions(true);
        const bool whileReadOnly = canCreate();
        setPermissions(false);
        if (whileWritable && !whileReadOnly)
            return true;
        whyNot_ += whileWritable ? QByteArray("; and this process writes into read-only folders")
                                 : QByteArray("; and this process cannot write into the folder");
    } catch (const std::exception &e) {
        whyNot_ += QByteArray("; and ") + e.what();
    }
    // Only failure gets here; success returns above with the privileges still dropped.
    regainPrivileges();
    return false;
#endif
}

bool ReadOnlyFolder::dropPrivileges()
{
#ifdef Q_OS_UNIX
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        whyNot_ += "; and there is no user nobody to drop to";
        return false;
    }
    // The folder becomes nobody's, and its parent (the test's own temporary
    // folder) lets nobody through.
    const QByteArray parent = QFile::encodeName(QFileInfo(QFile::decodeName(path_)).path());
    struct stat parentState {};
    // The mask strips the file type bits, and S_IXOTH grants passage without listing: 0700 becomes
    // 0701.
    if (::stat(parent.constData(), &parentState) != 0
        || ::chmod(parent.constData(), (parentState.st_mode & 07777) | S_IXOTH) != 0
        || ::chown(path_.constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
        whyNot_ += "; and " + failure("cannot hand the folder to nobody");
        return false;
    }
    euid_ = ::geteuid();
    egid_ = ::getegid();
    // A size of zero only asks for the number of groups, which sizes the vector.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? count : 0);
    if (count < 0 || ::getgroups(count, groups.data()) != count) {
        whyNot_ += "; and " + failure("cannot read the process's groups");
        return false;
    }
    groups_.assign(groups.begin(), groups.end());
    // Only the effective ids: the process takes root's back at the end.
    dropped_ = true;
    // Groups and group id go first, while the process is still root; after seteuid it could no
    // longer change them. If a later step fails, dropped_ is already set, so regainPrivileges()
    // undoes the earlier ones.
    if (::setgroups(0, nullptr) != 0 || ::setegid(nobody->pw_gid) != 0
        || ::seteuid(nobody->pw_uid) != 0) {
        whyNot_ += "; and " + failure("cannot drop to the user nobody");
        regainPrivileges();
        return false;
    }
    return true;
#else
    return false;
#endif
}

void ReadOnlyFolder::regainPrivileges()
{
#ifdef Q_OS_UNIX
    if (!dropped_)
        return;
    dropped_ = false;
    const std::vector<gid_t> groups(groups_.begin(), groups_.end());
    // The user id comes back first, because restoring the group id and the groups needs root
    // again. Failure ends the process rather than letting it run on under mixed ids.
    if (::seteuid(uid_t(euid_)) != 0 || ::setegid(gid_t(egid_)) != 0
        || ::setgroups(groups.size(), groups.data()) != 0)
        qFatal("cannot take back the test's own user: %s", std::strerror(errno));
#endif
}

void ReadOnlyFolder::setPermissions(bool readOnly)
{
#ifdef Q_OS_UNIX
    const auto apply = [readOnly](const QString &path, bool folder) {
        // Folders keep their execute bits in both states, so their contents stay reachable: 0555
        // against 0444 for a file.
        const mode_t mode = folder ? (readOnly ? 0555 : 0755) : (readOnly ? 0444 : 0644);
        if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
            throw std::runtime_error(
                failure("cannot change the permissions of the test folder").toStdString());
    };
    const QString root = QFile::decodeName(path_);
    apply(root, true);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // chmod follows symbolic links and could change a target outside the folder.
        if (!entry.isSymLink())
            apply(entry.filePath(), entry.isDir());
    }
#else
    (void)readOnly;
#endif
}

void ReadOnlyFolder::setReadOnly(bool readOnly)
{
    switch (way_) {
    case Way::Mount: {
#ifdef __linux__
        // A remount replaces the mount's flags, so nosuid and nodev are repeated here. Turning
        // read-only fails while a file in the mount is open for writing.
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        if (::mount(nullptr, path_.constData(), nullptr, flags, nullptr) != 0)
            throw std::runtime_error(failure("cannot remount the test folder").toStdString());
#endif
        break;
    }
    case Way::Permissions:
        setPermissions(readOnly);
        break;
    case Way::None:
        throw std::runtime_error("the test folder cannot be made read-only: "
                                 + whyNot_.toStdString());
    }
}

} // namespace support
