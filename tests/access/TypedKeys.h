#pragma once

// Keys typed through the X server and the window manager (xdotool), as a
// member's keyboard sends them, on the tests' private desktop.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

inline bool activate(QWidget *w)
{
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }, 10000);
}

// Types one X key name ("Tab", "Right") into the window with the X focus,
// then lets the app take it in.
inline void type(const QString &key)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    ASSERT_TRUE(tool.waitForFinished(20000)) << "xdotool did not finish";
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The key's X events reach the app through the event loop.
    QWidget *before = QApplication::focusWidget();
    (void)QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 300);
}
