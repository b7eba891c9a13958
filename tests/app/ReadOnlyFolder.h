#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// A notes folder that a test can turn read-only, so that writing into it fails
// for the program under test as a read-only notes folder fails for an ordinary
// user. Where the test may mount a file system, a small one of its own is
// mounted over the folder and remounted read-only: that holds for every user,
// root included. Elsewhere the folder's permissions do it; a privileged process
// then drops to an unprivileged user (nobody) while the object lives, so that
// the permissions hold for it.
namespace support {

class ReadOnlyFolder {
public:
    // Over `folder`, which must exist, be empty and lie in a folder of the
    // test's own (a temporary one). Mounting hides what the folder held; with
    // permissions the folder goes to the unprivileged user.
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();

    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // False where neither way works here; whyNot() says why.
    bool usable() const { return way_ != Way::None; }
    QByteArray whyNot() const { return whyNot_; }

    // Everything in the folder, and the folder itself, read-only or writable.
    void setReadOnly(bool readOnly);

private:
    enum class Way { None, Mount, Permissions };

    bool mount();
    bool usePermissions();
    bool dropPrivileges();
    void regainPrivileges();
    void setPermissions(bool readOnly);

    QByteArray path_;
    QByteArray whyNot_;
    Way way_ = Way::None;
    bool dropped_ = false;
    unsigned int euid_ = 0;
    unsigned int egid_ = 0;
    std::vector<unsigned int> groups_;
};

} // namespace support
