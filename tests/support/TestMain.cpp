// The main() of every test binary: the binary's own environment, then one
// QApplication, offscreen unless the environment asks for a real display.
#include <QApplication>
#include <QByteArrayList>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

#ifndef MIRVON_TEST_ENV
#define MIRVON_TEST_ENV ""
#endif

int main(int argc, char **argv)
{
    // "NAME=VALUE" lines given by the build (mirvon_add_test ENV).
    for (const QByteArray &line : QByteArray(MIRVON_TEST_ENV).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            qputenv(line.left(equals).constData(), line.mid(equals + 1));
    }
    tzset();
    // Files a test leaves (the database's offline store) stay out of the
    // user's own data folder.
    QTemporaryDir dataHome;
    if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME"))
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    // Test discovery runs the binary without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
