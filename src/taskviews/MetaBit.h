#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// One item of a meta line: a small symbol (at 70 % opacity) and a short text
// in a tint, kept to one line and cut with an ellipsis when space runs out.
// With an empty text it is the symbol alone (the notes and repeat marks).
class MetaBit : public QWidget
{
    Q_OBJECT

public:
    MetaBit(const QString &icon, const QString &text, const QColor &tint, QWidget *parent = nullptr);

    QString icon() const { return icon_; }
    QString text() const { return text_; }
    QColor tint() const { return tint_; }

    // The item's look, shared with the painted task rows.
    static QSize bitSize(const QString &text);
    static void paint(QPainter &painter, const QRectF &rect, const QString &icon, const QString &text, const QColor &tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString icon_;
    QString text_;
    QColor tint_;
};
