#include "TaskTitle.h"

#include "Theme.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr int extraLineSpacing = 3;
}

TaskTitle::TaskTitle(QWidget *parent) : HandButton(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TaskTitle::setTitle(const QString &text, bool compact, bool done)
{
    text_ = text;
    compact_ = compact;
    done_ = done;
    updateGeometry();
    update();
}

QColor TaskTitle::textColor() const { return done_ ? Theme::muted() : Theme::ink(); }

QFont TaskTitle::titleFont() const { return Theme::interFont(compact_ ? 13 : 14); }

QList<TaskTitle::Line> TaskTitle::layoutLines(qreal width) const
{
    QList<Line> lines;
    const QFont font = titleFont();
    const QFontMetricsF fm(font);
    QTextLayout layout(text_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(qMax<qreal>(1, width));
        lines.append({text_.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
    }
    layout.endLayout();
    const int limit = maximumLines();
    if (limit > 0 && lines.size() > limit) {
        // The last kept line takes the rest of the text, cut with an ellipsis.
        QString rest;
        for (qsizetype i = limit - 1; i < lines.size(); ++i)
            rest += lines[i].text;
        lines.resize(limit);
        const QString elided = fm.elidedText(rest.simplified(), Qt::ElideRight, width);
        lines.last() = {elided, fm.horizontalAdvance(elided)};
    }
    if (lines.isEmpty())
        lines.append({QString(), 0});
    return lines;
}

int TaskTitle::lineCount(int width) const { return int(layoutLines(width).size()); }

int TaskTitle::heightForWidth(int width) const
{
    const QFontMetricsF fm(titleFont());
    const int n = lineCount(width);
    return int(std::ceil(n * fm.height() + (n - 1) * (fm.leading() + extraLineSpacing)));
}

QSize TaskTitle::sizeHint() const
{
    const QFontMetricsF fm(titleFont());
    const int width = int(std::ceil(qMin<qreal>(fm.horizontalAdvance(text_), 480))) + 1;
    return {width, heightForWidth(width)};
}

QSize TaskTitle::minimumSizeHint() const
{
    const QFontMetricsF fm(titleFont());
    return {40, int(std::ceil(fm.height()))};
}

void TaskTitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(contentOpacity());
    p.setFont(titleFont());
    const QFontMetricsF fm(titleFont());
    qreal y = 0;
    for (const Line &line : layoutLines(width())) {
        p.setPen(textColor());
        p.drawText(QPointF(0, y + fm.ascent()), line.text);
        if (done_) {
            QColor strike = Theme::muted();
            strike.setAlphaF(0.5f);
            p.setPen(QPen(strike, 1));
            const qreal mid = y + fm.ascent() - fm.xHeight() / 2;
            p.drawLine(QPointF(0, mid), QPointF(line.width, mid));
        }
        y += fm.height() + fm.leading() + extraLineSpacing;
    }
}
