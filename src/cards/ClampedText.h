#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

// Plain text that wraps at word boundaries onto as many lines as it needs,
// or onto at most maximumLines with the last one cut by an ellipsis. Its
// height follows its width, so layouts never clip it. The text is also its
// accessible name.
class ClampedText : public QWidget
{
    Q_OBJECT

public:
    ClampedText(const QString &text, const QFont &font, const QColor &color, int maximumLines = 0,
                QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return text_; }
    void setColor(const QColor &color);
    QColor color() const { return color_; }
    // The lines shown at a width (after cutting).
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QFont font_;
    QColor color_;
    int maximumLines_;
};
