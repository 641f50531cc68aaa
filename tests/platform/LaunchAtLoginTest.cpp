// The autostart entry: its Exec quoting, writing and removing it under a
// private XDG config folder, the failures it reports, and a desktop
// launcher (GLib's gio) starting exactly the program it names.
#include "LaunchAtLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QStringList warnings;
void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        warnings.append(message);
}

class LaunchAtLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        warnings.clear();
        previousHandler = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        qputenv("XDG_CONFIG_HOME", previous);
    }
    QString entryFile() const { return home.path() + QStringLiteral("/autostart/mirvon.desktop"); }
    static QString read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir home;
    QByteArray previous;
    QtMessageHandler previousHandler = nullptr;
};

TEST(LaunchAtLoginExec, QuotesEveryReservedCharacterOfTheDesktopEntryFormat)
{
    struct Case
    {
        QString program;
        QString exec;
    };
    const Case cases[] = {
        {"/opt/mirvon/mirvon", R"("/opt/mirvon/mirvon")"},
        {"/home/ana/My Apps/mirvon", R"("/home/ana/My Apps/mirvon")"},
        // Inside the quotes " ` $ \ take a backslash; the string escapes then
        // double every backslash; a literal % is written %%.
        {R"(/tmp/say "hi"/100%/mirvon)", R"("/tmp/say \\"hi\\"/100%%/mirvon")"},
        {R"(/tmp/$HOME/`x`/a\b)", R"("/tmp/\\$HOME/\\`x\\`/a\\\\b")"},
        {"/tmp/tab\there", R"("/tmp/tab\there")"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LaunchAtLogin::execValue(c.program), c.exec) << c.program.toStdString();
}

TEST_F(LaunchAtLoginTest, WritesTheEntryAndRemovesIt)
{
    const QString program = QStringLiteral(R"(/home/ana/My "Apps"/100% mirvon)");
    LaunchAtLogin login(QStringLiteral("mirvon"), QStringLiteral("Mirvon"), program);
    ASSERT_EQ(login.entryPath(), entryFile());

    ASSERT_TRUE(login.setEnabled(true));
    const QStringList lines = read(entryFile()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Name=Mirvon"));
    EXPECT_TRUE(lines.contains(R"(Exec="/home/ana/My \\"Apps\\"/100%% mirvon")")) << lines.join('|').toStdString();
    // Written in place of an older entry, never appended to it.
    ASSERT_TRUE(login.setEnabled(true));
    EXPECT_EQ(read(entryFile()).count(QStringLiteral("[Desktop Entry]")), 1);

    ASSERT_TRUE(login.setEnabled(false));
    EXPECT_FALSE(QFile::exists(entryFile()));
    // Nothing left to remove is success, and says nothing.
    EXPECT_TRUE(login.setEnabled(false));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(LaunchAtLoginTest, AFailedChangeIsOneLogLineAndAFalseResult)
{
    LaunchAtLogin login(QStringLiteral("mirvon"), QStringLiteral("Mirvon"), QStringLiteral("/opt/mirvon"));
    // A file where the autostart folder should be: nothing can be written.
    {
        QFile blocker(home.path() + QStringLiteral("/autostart"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(login.setEnabled(true));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith("LaunchAtLogin: ")) << warnings.first().toStdString();

    // A folder in the entry's place cannot be removed as a file.
    QFile::remove(home.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(QDir().mkpath(entryFile() + QStringLiteral("/inside")));
    warnings.clear();
    EXPECT_FALSE(login.setEnabled(false));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith("LaunchAtLogin: ")) << warnings.first().toStdString();
}

TEST_F(LaunchAtLoginTest, TheProgramIsTheAppImageWhenOneRuns)
{
    // A PATH without an installed program, whatever this machine has.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", home.path().toUtf8());
    qunsetenv("APPIMAGE");
    EXPECT_EQ(LaunchAtLogin::forThisProgram().program(), QCoreApplication::applicationFilePath());
    qputenv("APPIMAGE", "/home/ana/Apps/Mirvon x86_64.AppImage");
    EXPECT_EQ(LaunchAtLogin::forThisProgram().program(), "/home/ana/Apps/Mirvon x86_64.AppImage");
    qunsetenv("APPIMAGE");
    qputenv("PATH", path);
}

// An installed program on PATH is what the entry starts, wherever this one
// runs from; a bare `mirvon` on PATH without its install's desktop entry is
// not taken for one.
TEST_F(LaunchAtLoginTest, TheProgramIsTheInstalledOneWhenThereIsOne)
{
    qunsetenv("APPIMAGE");
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_TRUE(QDir().mkpath(prefix.filePath("bin")));
    const QString program = prefix.filePath("bin/mirvon");
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", prefix.filePath("bin").toUtf8());
    EXPECT_EQ(LaunchAtLogin::installedProgram(QStringLiteral("mirvon")), "");
    EXPECT_EQ(LaunchAtLogin::forThisProgram().program(), QCoreApplication::applicationFilePath());

    ASSERT_TRUE(QDir().mkpath(prefix.filePath("share/applications")));
    {
        QFile entry(prefix.filePath("share/applications/mirvon.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(LaunchAtLogin::forThisProgram().program(), program);
    // A running AppImage still wins: it is what the member chose to run.
    qputenv("APPIMAGE", "/home/ana/Apps/Mirvon.AppImage");
    EXPECT_EQ(LaunchAtLogin::forThisProgram().program(), "/home/ana/Apps/Mirvon.AppImage");
    qunsetenv("APPIMAGE");
    qputenv("PATH", path);
}

TEST_F(LaunchAtLoginTest, ADesktopLauncherStartsExactlyTheNamedProgram)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(gio.isEmpty()) << "gio (Debian package libglib2.0-bin) is needed to launch the entry";
    // A program in a folder whose name needs every kind of quoting; it
    // writes the path it was started as, moved into place whole so that the
    // record never shows up empty.
    const QString folder = home.path() + QStringLiteral(R"(/My "Apps" $HOME `x` a\b)");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/run me");
    const QString record = home.path() + QStringLiteral("/started");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$MIRVON_STARTED.part\" && mv \"$MIRVON_STARTED.part\" \"$MIRVON_STARTED\"\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    LaunchAtLogin login(QStringLiteral("mirvon"), QStringLiteral("Mirvon"), program);
    ASSERT_TRUE(login.setEnabled(true));

    QProcess launcher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MIRVON_STARTED"), record);
    launcher.setProcessEnvironment(environment);
    launcher.start(gio, {QStringLiteral("launch"), entryFile()});
    ASSERT_TRUE(launcher.waitForFinished(20000));
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    // gio returns once the program is spawned; wait for its record.
    for (int i = 0; i < 200 && !QFile::exists(record); ++i)
        QThread::msleep(25);
    EXPECT_EQ(read(record), program);
}

} // namespace
