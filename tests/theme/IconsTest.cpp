/*
 * Checks the icon table against the symbols the views use and against the packed resources, then
 * the drawing of one icon. Every used name must be in the table with a resource file, and every
 * name in the table must have one too. Drawing must replace currentColor by the tint, and an
 * unknown name gives a fully transparent pixmap.
 */
#include "Icons.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Every symbol the views draw; a name missing from the table fails here.
const char *const usedSymbols[] = {
    "alarm", "arrow.triangle.2.circlepath", "arrow.up.left.and.arrow.down.right", "arrow.up.right.square",
    "arrowshape.turn.up.left", "binoculars", "bubble.left", "bubble.left.fill", "building.2", "calendar",
    "chart.line.uptrend.xyaxis", "checklist", "checkmark", "checkmark.circle", "checkmark.circle.fill",
    "chevron.down", "chevron.up.chevron.down", "cloud", "cpu", "cup.and.saucer", "doc.text",
    "exclamationmark.circle", "exclamationmark.triangle", "flag", "gauge.with.needle", "gearshape", "globe", "keyboard", "leaf",
    "list.bullet", "magnifyingglass", "moon.stars", "number", "party.popper", "person.circle", "person.wave.2",
    "plus", "power", "questionmark.circle", "rectangle.portrait.and.arrow.right", "repeat", "sparkles", "sun.max",
    "sun.max.fill", "sunrise", "sunset", "target", "text.alignleft", "text.badge.plus", "trash", "xmark",
    "xmark.circle.fill",
};

TEST(Icons, EveryUsedSymbolIsInTheTableAndPacked)
{
    for (const char *name : usedSymbols) {
        const QString symbol = QString::fromLatin1(name);
        ASSERT_TRUE(Icons::has(symbol)) << name;
        EXPECT_TRUE(QFile::exists(Icons::resourcePath(symbol))) << name;
    }
    for (const QString &symbol : Icons::names())
        EXPECT_TRUE(QFile::exists(Icons::resourcePath(symbol))) << symbol.toStdString();
}

TEST(Icons, DrawsInTheTintAndNothingForAnUnknownName)
{
    // At 32 pixels the filled sun should give more than 50 pixels of exactly the opaque tint.
    const QImage sun = Icons::pixmap(QStringLiteral("sun.max.fill"), QColor(255, 149, 0), 32).toImage();
    int tinted = 0, black = 0;
    for (int y = 0; y < sun.height(); ++y)
        for (int x = 0; x < sun.width(); ++x) {
            const QColor c = sun.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() == 255 && c.green() == 149 && c.blue() == 0)
                ++tinted;
            // Any visible pixel with all channels under 40 means a part was left black instead of
            // tinted.
            if (c.alpha() > 0 && c.red() < 40 && c.green() < 40 && c.blue() < 40)
                ++black;
        }
    EXPECT_GT(tinted, 50);
    EXPECT_EQ(black, 0) << "currentColor was drawn black";

    const QImage none = Icons::pixmap(QStringLiteral("no.such.symbol"), Qt::red, 16).toImage();
    // Every pixel of the unknown-name pixmap must be transparent; the ASSERT stops at the first
    // one that is not.
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            ASSERT_EQ(none.pixelColor(x, y).alpha(), 0);
}

} // namespace
