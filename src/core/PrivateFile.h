#pragma once

#include <QByteArray>
#include <QString>

// Files only the member may read, in folders only the member may enter: the
// folders are made 0700 and the files written 0600 whatever the umask, and a
// folder or file left more open by an earlier version is narrowed again.
class PrivateFile
{
public:
    // Makes the folder and its missing parents, each 0700; the folder itself
    // is made 0700 also when it was there already.
    static bool makeFolder(const QString &path);
    // Replaces the file's contents atomically, 0600, in its 0700 folder.
    static bool write(const QString &path, const QByteArray &contents);
};
