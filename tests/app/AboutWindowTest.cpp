// The About window: the logo, the name, the version and a copyright line,
// whole and readable, at a fixed size with neither maximise nor minimise.
#include "AboutWindow.h"
#include "PictureChecks.h"
#include "ThemedApplication.h"
#include "Updater.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(AboutWindow, ShowsTheLogoNameVersionAndCopyrightWholeAtAFixedSize)
{
    ThemedApplication themed;
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    AboutWindow about;
    about.show();
    QCoreApplication::processEvents();

    const Qt::WindowFlags flags = about.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "the window's size is fixed";
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Mirvon"));
    // Room for the title beside a title bar's buttons: a window manager
    // shortens titles that do not fit.
    EXPECT_GE(about.width(), QFontMetrics(about.font()).horizontalAdvance(about.windowTitle()) + 160);

    const struct
    {
        const char *name;
        QString text;
    } lines[] = {
        {"name", QStringLiteral("Mirvon")},
        {"version", QStringLiteral("Version ") + Updater::versionString()},
        {"copyright", AboutWindow::copyrightLine()},
    };
    for (const auto &line : lines) {
        SCOPED_TRACE(line.name);
        const auto *label = about.findChild<QLabel *>(QString::fromLatin1(line.name));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), line.text);
    }
    EXPECT_TRUE(AboutWindow::copyrightLine().startsWith(QString::fromUtf8("© 20")));
    EXPECT_NE(Updater::versionString(), QString());

    // The logo is drawn above the name: ink of its own in the band over it.
    const QImage picture = about.grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    const QLabel *name = about.findChild<QLabel *>(QStringLiteral("name"));
    const QRect band(0, 0, about.width(), name->geometry().top());
    const QColor background = picture.pixelColor(1, 1);
    int inked = 0;
    for (int y = 0; y < int(band.height() * scale); ++y) {
        for (int x = 0; x < int(band.width() * scale); ++x) {
            if (picture.pixelColor(x, y) != background)
                ++inked;
        }
    }
    EXPECT_GT(inked / (scale * scale), 40 * 40 / 2) << "no logo above the name";

    const QStringList found = PictureChecks::faults(&about);
    EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);

    // Return closes it, as a message box's default button does.
    auto *ok = about.findChild<QPushButton *>();
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
}

} // namespace
