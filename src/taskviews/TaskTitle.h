#pragma once

#include "HandButton.h"

#include <QStaticText>

#include <optional>

// A task's title as a button: the text verbatim, wrapped across lines with
// 3 pixels of extra line spacing, cut to two lines when compact; struck
// through and muted when the task is done. Disabled (inert, arrow pointer,
// not dimmed) when the row has no open action.
class TaskTitle : public HandButton
{
    Q_OBJECT

public:
    explicit TaskTitle(QWidget *parent = nullptr);

    void setTitle(const QString &text, bool compact, bool done);
    QString title() const { return text_; }
    bool compact() const { return compact_; }
    bool struckThrough() const { return done_; }
    QColor textColor() const;
    QFont titleFont() const;
    int maximumLines() const { return compact_ ? 2 : 0; }
    // The lines the text takes at a width (after the line limit).
    int lineCount(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line
    {
        QString text;
        qreal width;
        // The line shaped once for painting (made on its first paint).
        mutable std::optional<QStaticText> shaped = std::nullopt;
    };
    QList<Line> layoutLines(qreal width) const;
    struct Layout
    {
        qreal width;
        QList<Line> lines;
        int height;
    };
    // The lines at a width, laid out once per text and width: a layout pass
    // asks for the height at a few widths, again and again.
    const Layout &layoutAt(qreal width) const;

    mutable QList<Layout> layouts_; // the latest first
    mutable qreal naturalWidth_ = -1;
    QString text_;
    bool compact_ = false;
    bool done_ = false;
};
