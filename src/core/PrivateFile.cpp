#include "PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr QFile::Permissions folderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions fileMode = QFile::ReadOwner | QFile::WriteOwner;
} // namespace

bool PrivateFile::makeFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    // The levels to make, outermost first. Each is made with no more than
    // the owner's rights (the umask can only take rights away), then given
    // exactly those, so none is ever open to others.
    QStringList missing;
    for (QString level = folder; !QFileInfo::exists(level); level = QFileInfo(level).absolutePath()) {
        missing.prepend(level);
        if (QFileInfo(level).absolutePath() == level)
            break;
    }
    for (const QString &level : std::as_const(missing)) {
        if (!QDir().mkdir(level, folderMode) && !QFileInfo(level).isDir())
            return false;
        QFile::setPermissions(level, folderMode);
    }
    return QFileInfo(folder).isDir() && QFile::setPermissions(folder, folderMode);
}

bool PrivateFile::write(const QString &path, const QByteArray &contents)
{
    if (!makeFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file the save renames into place is narrowed before it
    // holds anything.
    if (!file.setPermissions(fileMode)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
