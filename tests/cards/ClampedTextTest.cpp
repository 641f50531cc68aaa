// The cards' clamped text inside real layouts: a long text without a limit
// paints its first lines before it is laid out to its end and then takes its
// exact height; a long text with a limit stays as high as its lines.
#include "CardText.h"
#include "ClampedText.h"
#include "LongText.h"
#include "TextClamp.h"
#include "Theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A scroll area holding the text and a label under it, as the cards' hosts do.
struct Host
{
    QScrollArea area;
    ClampedText *text;
    QLabel *after;

    Host(const QString &body, int maximumLines)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(10, 10, 10, 10);
        text = new ClampedText(body, CardText::font(13), Qt::black, maximumLines, content);
        after = new QLabel(QStringLiteral("after"), content);
        column->addWidget(text);
        column->addWidget(after);
        column->addStretch();
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(420, 300);
    }
};

bool inkIn(const QImage &image, int top, int bottom)
{
    for (int y = top; y < bottom && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(ClampedText, ALongBodyPaintsAtOnceAndThenTakesItsExactHeight)
{
    const QString body = longText(QStringLiteral("The launch review moved to Thursday. "), 200000);
    Host host(body, 0);
    const qint64 before = TextClamp::charactersLaidOut();
    host.area.show();
    const QImage first = host.area.viewport()->grab().toImage();
    const qint64 toFirstPaint = TextClamp::charactersLaidOut() - before;
    EXPECT_LT(toFirstPaint, body.size() / 4) << "the first paint laid out the whole text";
    const int lineHeight = int(std::ceil(QFontMetricsF(CardText::font(13)).height()));
    EXPECT_TRUE(inkIn(first, 10, 10 + lineHeight)) << "the first line is not drawn";

    // Laid out to its end between events, at the width it was given.
    TextClamp exact(CardText::font(13));
    exact.setText(body);
    const QDeadlineTimer enough(120000);
    while (!enough.hasExpired() && host.text->height() != exact.heightForWidth(host.text->width()))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(host.text->height(), exact.heightForWidth(host.text->width()));
    EXPECT_GT(host.after->y(), host.text->geometry().bottom());
    // Once to its end, not once per layout pass (the reference above counts one).
    EXPECT_LE(TextClamp::charactersLaidOut() - before, 3 * body.size());

    // Scrolled to its end, its last lines are drawn.
    host.area.verticalScrollBar()->setValue(host.text->geometry().bottom() - 100);
    const QImage end = host.area.viewport()->grab().toImage();
    EXPECT_TRUE(inkIn(end, 0, 100 - lineHeight));
}

TEST(ClampedText, ACutMegabyteIsAsHighAsItsLines)
{
    const QString title = longText(QStringLiteral("Prepare the quarterly review deck "), 1 << 20);
    for (int limit : {1, 2}) {
        SCOPED_TRACE(limit);
        Host host(title, limit);
        const qint64 before = TextClamp::charactersLaidOut();
        host.area.show();
        host.area.viewport()->grab();
        QApplication::processEvents();
        EXPECT_LT(TextClamp::charactersLaidOut() - before, 50000);
        const QFontMetricsF fm(CardText::font(13));
        EXPECT_EQ(host.text->height(), int(std::ceil(limit * fm.lineSpacing())));
        EXPECT_EQ(host.text->lines(host.text->width()).size(), limit);
        EXPECT_TRUE(host.text->lines(host.text->width()).last().endsWith(QChar(0x2026)));
        EXPECT_LE(host.text->sizeHint().width(), 360);
        EXPECT_EQ(host.text->accessibleName(), title);
    }
}

} // namespace
