/*
 * Points an environment variable at a fresh temporary folder and maps note titles to files below
 * it. Construction changes the environment of the whole process, so two of these objects alive at
 * once share that one setting.
 */
#include "TempNotesFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace support {
namespace {

std::optional<QByteArray> take(const char *name)
{
    // Keeps a variable that is unset apart from one that is set but empty.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    QByteArray value = qgetenv(name);
    qunsetenv(name);
    return value;
}

void restore(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

TempNotesFolder::TempNotesFolder(bool create)
{
    // Checked before the environment is touched, because the destructor does not run when a
    // constructor throws.
    if (!root_.isValid())
        throw std::runtime_error("no temporary folder");
    saved_ = take("localappdata");
    savedUpper_ = take("LOCALAPPDATA");
    qputenv("localappdata", QFile::encodeName(root_.path()));
    if (create)
        QDir(root_.path()).mkdir(QStringLiteral("Zimrel"));
}

TempNotesFolder::~TempNotesFolder()
{
    restore("localappdata", saved_);
    restore("LOCALAPPDATA", savedUpper_);
}

QString TempNotesFolder::folder() const
{
    return root_.path() + QStringLiteral("/Zimrel/");
}

QString TempNotesFolder::fileOf(const QString &title) const
{
    QString relative = title;
    // The title "a\b" becomes "a/b", and so the file "b.txt" in the subfolder "a".
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder() + relative + QStringLiteral(".txt");
}

void TempNotesFolder::addNote(const QString &title, const QByteArray &bytes) const
{
    const QString file = fileOf(title);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test note");
}

QByteArray TempNotesFolder::bytesOf(const QString &title) const
{
    QFile in(fileOf(title));
    // A file that cannot be opened gives the same empty result as an empty one.
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

} // namespace support
