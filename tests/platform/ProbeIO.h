#pragma once

// The probe's side of LineProcess (XvfbSession.h): lines out on stdout,
// commands in on stdin.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <functional>
#include <unistd.h>

inline void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Each chunk of commands the test writes goes to `handle`; the application
// quits when the test closes stdin.
inline void readCommands(std::function<void(const QByteArray &)> handle)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, [handle = std::move(handle)] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        handle(QByteArray(buffer, int(n)));
    });
}
