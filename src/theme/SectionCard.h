#pragma once

#include <QWidget>

class QPainter;
class QRectF;
class QVBoxLayout;

// The body of a list section below its tab: a full-width surface card with a
// square top-left corner, a 1-pixel border and the faint card shadow. Rows are
// stacked without spacing.
class SectionCard : public QWidget
{
    Q_OBJECT

public:
    explicit SectionCard(QWidget *parent = nullptr);

    // Draws the card's face (shadow, surface, border) in `card`; painted
    // lists draw their sections' cards with it too.
    static void paintCard(QPainter &painter, const QRectF &card);

    QVBoxLayout *rows() const { return rows_; }
    void addRow(QWidget *row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *rows_;
};
