#pragma once

#include <QByteArray>
#include <QString>

// A small file system of its own mounted over a folder, which a test can turn
// read-only: writing into it then fails for every user, root included, as a
// read-only note folder fails for an ordinary user.
namespace support {

class ReadOnlyFolder {
public:
    // Mounts over `folder` (which must exist; what it held is hidden meanwhile).
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();

    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // False where mounting is not allowed; whyNot() says why.
    bool mounted() const { return mounted_; }
    QByteArray whyNot() const { return whyNot_; }

    void setReadOnly(bool readOnly);

private:
    QByteArray path_;
    QByteArray whyNot_;
    bool mounted_ = false;
};

} // namespace support
