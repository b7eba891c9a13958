#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A notes folder of its own for one test: "localappdata" points into a fresh
// temporary folder while the object lives (and is restored afterwards).
namespace support {

class TempNotesFolder {
public:
    // With `create` false the notes folder itself does not exist yet.
    explicit TempNotesFolder(bool create = true);
    ~TempNotesFolder();

    TempNotesFolder(const TempNotesFolder &) = delete;
    TempNotesFolder &operator=(const TempNotesFolder &) = delete;

    // The notes folder, ending in "/".
    QString folder() const;
    // The file of a note; a "\" in the title names a subfolder.
    QString fileOf(const QString &title) const;
    // Writes the note file `title` with exactly these bytes (folders as needed).
    void addNote(const QString &title, const QByteArray &bytes) const;
    QByteArray bytesOf(const QString &title) const;

private:
    QTemporaryDir root_;
    std::optional<QByteArray> saved_;
    std::optional<QByteArray> savedUpper_;
};

} // namespace support
