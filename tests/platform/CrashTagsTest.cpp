// The crash-report tags: the member's id is kept in memory and in the tag
// file, which only the member can read.
#include "CrashTags.h"
#include "FileMode.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(CrashTagsTest, RecordsTheLatestUserIdInTheTagFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    ASSERT_TRUE(CrashTags::filePath().startsWith(dir.path()));
    // Whatever the umask would let others see.
    const mode_t umask = ::umask(0);
    CrashTags::setUserId("uid-1");
    CrashTags::setUserId("uid-2");
    ::umask(umask);
    EXPECT_EQ(fileMode(CrashTags::filePath()), 0600);
    EXPECT_EQ(fileMode(QFileInfo(CrashTags::filePath()).absolutePath()), 0700);
    EXPECT_EQ(CrashTags::userId(), "uid-2");
    QFile file(CrashTags::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("userId").toString(), "uid-2");
}

TEST(CrashTagsTest, TheSameMemberAgainLeavesAFileThatHoldsThemAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    const auto inode = [] {
        struct stat info{};
        return ::stat(QFile::encodeName(CrashTags::filePath()).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    CrashTags::setUserId("uid-1");
    const ino_t written = inode();
    ASSERT_NE(written, ino_t(0));

    // Saving renames a new file into place: the same inode is the file left as it was.
    CrashTags::setUserId("uid-1");
    EXPECT_EQ(inode(), written) << "the same member";
    CrashTags::setUserId("uid-2");
    const ino_t second = inode();
    EXPECT_NE(second, written) << "another member";

    // A file the member does not hold alone is written again, narrowed.
    ASSERT_EQ(::chmod(QFile::encodeName(CrashTags::filePath()).constData(), 0644), 0);
    CrashTags::setUserId("uid-2");
    EXPECT_NE(inode(), second);
    EXPECT_EQ(fileMode(CrashTags::filePath()), 0600);
    QFile file(CrashTags::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("userId").toString(), "uid-2");
}
