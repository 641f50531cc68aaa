#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// A plain-text label at a pixel size a QFont cannot hold: Qt rounds every
// font to whole pixels, so a 12.5-pixel text is drawn with the next whole
// size scaled down. Word wrap, when on, follows the width the layout gives.
class FractionalLabel : public QWidget
{
    Q_OBJECT

public:
    // `font` gives the family and weight; its size is replaced.
    FractionalLabel(const QString &text, const QFont &font, qreal pixelSize, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    qreal pixelSize() const { return m_pixelSize; }
    void setColor(const QColor &color);
    const QColor &color() const { return m_color; }
    void setWordWrap(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // From the drawn size to the wanted one.
    qreal scale() const;
    int flags() const;
    // The text's size at the wanted pixel size, laid out in `width`.
    QSizeF textSize(qreal width) const;

    QString m_text;
    QFont m_font; // at the whole size drawn
    qreal m_pixelSize;
    QColor m_color;
    bool m_wordWrap = false;
};
