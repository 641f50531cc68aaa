#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// The system browser as the app finds it, xdg-open on PATH: a stand-in that
// records the URL it is given and exits with a chosen status, or no xdg-open
// at all. PATH is restored when it goes.
class FakeBrowser
{
public:
    // No exit code: there is no xdg-open.
    explicit FakeBrowser(std::optional<int> exitCode) : m_path(qgetenv("PATH"))
    {
        if (exitCode) {
            QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            // Shell built-ins only: PATH holds nothing else.
            script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/url\"\nexit " + QByteArray::number(*exitCode)
                         + "\n");
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~FakeBrowser() { qputenv("PATH", m_path); }
    FakeBrowser(const FakeBrowser &) = delete;
    FakeBrowser &operator=(const FakeBrowser &) = delete;

    // The one argument xdg-open was started with, empty before that.
    QString receivedUrl() const
    {
        QFile file(m_dir.filePath(QStringLiteral("url")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};
