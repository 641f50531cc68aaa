// The crash-report tags: the member's id is kept in memory and in the tag file.
#include "CrashTags.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CrashTagsTest, RecordsTheLatestUserIdInTheTagFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    ASSERT_TRUE(CrashTags::filePath().startsWith(dir.path()));
    CrashTags::setUserId("uid-1");
    CrashTags::setUserId("uid-2");
    EXPECT_EQ(CrashTags::userId(), "uid-2");
    QFile file(CrashTags::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("userId").toString(), "uid-2");
}
