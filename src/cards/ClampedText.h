#pragma once

#include "TextClamp.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

// Plain text that wraps at word boundaries onto as many lines as it needs,
// or onto at most maximumLines with the last one cut by an ellipsis. Its
// height follows its width, so layouts never clip it. The text is also its
// accessible name. Laid out once per text and width, and with a line limit
// only as far as the lines it shows. A long text without a limit starts with
// an estimated height and the lines it shows; once painted it is laid out to
// its end in slices between events, its height then made exact. So service
// text of any length never holds up a window.
class ClampedText : public QWidget
{
    Q_OBJECT

public:
    ClampedText(const QString &text, const QFont &font, const QColor &color, int maximumLines = 0,
                QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return clamp_.text(); }
    void setColor(const QColor &color);
    QColor color() const { return color_; }
    // The lines shown at a width (after cutting).
    QStringList lines(int width) const;
    const TextClamp &clamp() const { return clamp_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int hintWidth() const;
    void layOutMore();

    TextClamp clamp_;
    QColor color_;
    QTimer more_; // lays out the next slice
    int laidOutWidth_ = -1;
};
