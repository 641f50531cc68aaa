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
