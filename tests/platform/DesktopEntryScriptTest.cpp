// scripts/install-desktop-entry.sh in a home of its own: the Exec line names the
// program's exact path, read back by GLib's own desktop-entry reader (gio).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Install
{
    int exitCode;
    QString errors;
};

class DesktopEntryScript : public ::testing::Test
{
protected:
    // program: none runs the script without one, which then looks on `path`.
    Install install(const std::optional<QString> &program, const QString &path = {})
    {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", home.filePath("share"));
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        if (!path.isEmpty())
            environment.insert("PATH", path + ':' + environment.value("PATH"));
        script.setProcessEnvironment(environment);
        QStringList arguments{MIRVON_DESKTOP_ENTRY_SCRIPT};
        if (program)
            arguments.append(*program);
        script.start("bash", arguments);
        EXPECT_TRUE(script.waitForFinished(60000));
        return {script.exitCode(), QString::fromUtf8(script.readAllStandardError())};
    }
    QString entryPath() const { return home.filePath("share/applications/mirvon.desktop"); }
    QString execLine() const
    {
        QFile entry(entryPath());
        if (!entry.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(entry.readAll());
        const auto match = QRegularExpression("^Exec=(.*)$", QRegularExpression::MultilineOption).match(text);
        return match.captured(1);
    }
    // A stand-in program that records that it ran.
    QString program(const QString &folder)
    {
        const QString path = home.filePath(folder) + "/mirvon";
        EXPECT_TRUE(QDir().mkpath(home.filePath(folder)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho ran > \"$MIRVON_RAN\"\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir home;
};

TEST_F(DesktopEntryScript, ExecRunsTheProgramsExactPath)
{
    const QString gio = QStandardPaths::findExecutable("gio");
    ASSERT_FALSE(gio.isEmpty()) << "gio (Debian package libglib2.0-bin) is needed to read the entry back";
    // Quotes, a dollar, a backquote, a backslash and blanks: each needs its escape.
    const QString path = program(R"(odd "name" $HOME `x` back\slash)");
    ASSERT_EQ(install(path).exitCode, 0);
    const QString ran = home.filePath("ran");
    QProcess launch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MIRVON_RAN", ran);
    launch.setProcessEnvironment(environment);
    launch.start(gio, {"launch", entryPath()});
    ASSERT_TRUE(launch.waitForFinished(30000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().constData() << execLine().toStdString();
    // gio starts the program without waiting for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ran); }, 10000)) << execLine().toStdString();
}

TEST_F(DesktopEntryScript, PercentSignsAreDoubled)
{
    // "%" starts a field code ("%u"): a literal one is written "%%". (gio cannot
    // read this case back: it looks the program up before expanding "%%".)
    const QString path = program("100% sure");
    ASSERT_EQ(install(path).exitCode, 0);
    EXPECT_EQ(execLine(), "\"" + QString(path).replace("%", "%%") + "\" %u");
}

TEST_F(DesktopEntryScript, APathWithALineBreakIsRefusedAndNothingIsWritten)
{
    for (const QString &path : {home.filePath("two\nlines/mirvon"), home.filePath("ends/mirvon\n"),
                                home.filePath("carriage\rreturn/mirvon")}) {
        const Install result = install(path);
        EXPECT_NE(result.exitCode, 0) << path.toStdString();
        EXPECT_TRUE(result.errors.contains("line break")) << result.errors.toStdString();
        EXPECT_FALSE(QFile::exists(entryPath())) << path.toStdString();
    }
}

} // namespace

// Without a path the entry starts the installed program: `mirvon` on PATH
// whose install holds its desktop entry; a stray `mirvon` on PATH is not one.
TEST_F(DesktopEntryScript, WithoutAPathTheInstalledProgramIsTaken)
{
    const QString stray = program("stray/bin");
    ASSERT_EQ(install(std::nullopt, home.filePath("stray/bin")).exitCode, 0);
    QDir checkout = QFileInfo(QStringLiteral(MIRVON_DESKTOP_ENTRY_SCRIPT)).absoluteDir();
    ASSERT_TRUE(checkout.cdUp());
    EXPECT_EQ(execLine(), "\"" + checkout.canonicalPath() + "/build/bin/mirvon\" %u") << stray.toStdString();

    const QString installed = program("prefix/bin");
    ASSERT_TRUE(QDir().mkpath(home.filePath("prefix/share/applications")));
    QFile entry(home.filePath("prefix/share/applications/mirvon.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    ASSERT_EQ(install(std::nullopt, home.filePath("prefix/bin")).exitCode, 0);
    EXPECT_EQ(execLine(), "\"" + installed + "\" %u");
}
