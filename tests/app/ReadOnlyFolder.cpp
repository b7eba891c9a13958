#include "ReadOnlyFolder.h"

#include <QFile>

#ifdef __linux__
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace support {

ReadOnlyFolder::ReadOnlyFolder(const QString &folder) : path_(QFile::encodeName(folder))
{
#ifndef __linux__
    whyNot_ = "no file system of its own can be mounted for a test on this system";
#else
    if (::mount("zimrel-test", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=8m,mode=0755")
        != 0) {
        whyNot_ = QByteArray("cannot mount a file system for the test: ")
                  + std::strerror(errno);
        return;
    }
    mounted_ = true;
#endif
}

ReadOnlyFolder::~ReadOnlyFolder()
{
#ifdef __linux__
    if (mounted_)
        ::umount2(path_.constData(), MNT_DETACH);
#endif
}

void ReadOnlyFolder::setReadOnly(bool readOnly)
{
#ifndef __linux__
    (void)readOnly;
    throw std::runtime_error("cannot remount the test folder on this system");
#else
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    if (!mounted_ || ::mount(nullptr, path_.constData(), nullptr, flags, nullptr) != 0)
        throw std::runtime_error(std::string("cannot remount the test folder: ")
                                 + std::strerror(errno));
#endif
}

} // namespace support
