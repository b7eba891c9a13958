#include "ReadOnlyFolder.h"

#include <QFile>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace support {

ReadOnlyFolder::ReadOnlyFolder(const QString &folder) : path_(QFile::encodeName(folder))
{
    if (::mount("zimrel-test", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=8m,mode=0755")
        != 0) {
        whyNot_ = QByteArray("cannot mount a file system for the test: ")
                  + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (mounted_)
        ::umount2(path_.constData(), MNT_DETACH);
}

void ReadOnlyFolder::setReadOnly(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    if (!mounted_ || ::mount(nullptr, path_.constData(), nullptr, flags, nullptr) != 0)
        throw std::runtime_error(std::string("cannot remount the test folder: ")
                                 + std::strerror(errno));
}

} // namespace support
