/*
 * Starts the Qt application and shows one small window with the app name and a status line. The
 * line gives today's date, the current quarter and year, and the data mode: sample data when
 * MIRVON_MOCK is exactly "1", otherwise whether the service is configured.
 */
#include "AppConfig.h"
#include "DateISO.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirvon"));
    QApplication::setOrganizationName(QStringLiteral("Mirvon"));

    // Any other value, or no variable at all, means live data.
    const bool mock = qEnvironmentVariable("MIRVON_MOCK") == QLatin1String("1");
    const auto quarter = DateISO::currentQuarter();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Mirvon"));
    auto *layout = new QVBoxLayout(&window);
    auto *title = new QLabel(QStringLiteral("Mirvon"));
    // Plain text, so the labels never treat their text as markup.
    title->setTextFormat(Qt::PlainText);
    auto *line = new QLabel(QStringLiteral("%1 · Q%2 %3 · %4")
                                .arg(DateISO::today())
                                .arg(quarter.quarter)
                                .arg(quarter.year)
                                .arg(mock ? QStringLiteral("sample data")
                                          : AppConfig::current().isServiceConfigured() ? QStringLiteral("connected")
                                                                                       : QStringLiteral("no service configured")));
    line->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    layout->addWidget(line);
    window.resize(360, 120);
    window.show();
    return app.exec();
}
