// The smallest Qt Widgets program with a tray icon: what the app's start-up
// is measured against. Prints "tray-ready" once its event loop runs with the
// icon up, as the app does with MIRVON_REPORT_READY=1.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter(&pixmap).fillRect(8, 8, 48, 48, Qt::darkBlue);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();
    QTimer::singleShot(0, [&] {
        if (tray.isVisible()) {
            std::printf("tray-ready\n");
            std::fflush(stdout);
        }
    });
    return app.exec();
}
