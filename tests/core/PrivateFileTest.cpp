// The member's files (the user defaults name the selected org) are theirs
// alone whatever the umask: 0600 files in 0700 folders, and what an earlier
// version left open to others is narrowed on the next write.
#include "FileMode.h"
#include "PrivateFile.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs with the umask that opens new files and folders to everyone.
class OpenUmask : public ::testing::Test
{
protected:
    // umask(0) lets every permission bit a creating call asks for through, so the 0600 and 0700
    // checks can pass only if the code under test sets those modes itself; the old mask is kept
    // for TearDown.
    void SetUp() override { previous = ::umask(0); }
    void TearDown() override { ::umask(previous); }
    mode_t previous = 0;
    // Built with the fixture, before SetUp runs, so the test root itself is made under the mask in
    // force then; only what the code under test creates sees the open mask.
    QTemporaryDir dir;
};

TEST_F(OpenUmask, NewFoldersAndFilesAreTheOwnersAlone)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config/mirvon/user-defaults.json"));
    // Writing through one instance and reading through another shows the value reached the file,
    // not only memory.
    UserDefaults(path).setString(QStringLiteral("mirvon.orgId"), QStringLiteral("acme"));
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("mirvon.orgId")), QStringLiteral("acme"));
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(dir.filePath(QStringLiteral("config/mirvon"))), 0700);
    EXPECT_EQ(fileMode(dir.filePath(QStringLiteral("config"))), 0700) << "every level made here";
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("config/mirvon"))).entryList(QDir::Files),
              QStringList{QStringLiteral("user-defaults.json")})
        << "no temporary file is left";
}

TEST_F(OpenUmask, AnEarlierOpenFolderAndFileAreNarrowed)
{
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("mirvon"));
    const QString path = folder + QStringLiteral("/user-defaults.json");
    // mkdir and QFile create under the open mask; chmod then pins the folder to 0755 and the file
    // to 0644, so the starting state is readable by group and others.
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(R"({"mirvon.orgId": "old"})");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    // A single write must both narrow the existing folder and file and replace the old value.
    UserDefaults(path).setString(QStringLiteral("mirvon.orgId"), QStringLiteral("acme"));
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(folder), 0700);
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("mirvon.orgId")), QStringLiteral("acme"));
}

TEST_F(OpenUmask, AFolderInTheWayOfTheFileFailsTheWrite)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("taken"));
    // A folder sits where the file should go, so the write must report false rather than succeed.
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(PrivateFile::write(path, "x"));
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // makeFolder on a path that is already a plain file fails instead of treating it as an
    // existing folder.
    EXPECT_FALSE(PrivateFile::makeFolder(file.fileName()));
    EXPECT_FALSE(PrivateFile::write(file.fileName() + QStringLiteral("/below/file"), "x"))
        << "no folders under a file";
}

} // namespace
