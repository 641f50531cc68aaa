#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A due day as an outlined capsule: a calendar symbol and the day's short
// label ("Today", "Tomorrow", "Mar 4"), red when the task is overdue.
class DueChip : public QWidget
{
    Q_OBJECT

public:
    DueChip(const QString &iso, bool overdue, QWidget *parent = nullptr);

    QString iso() const { return iso_; }
    bool overdue() const { return overdue_; }
    QString label() const;
    QColor textColor() const;
    QColor outlineColor() const;

    // The chip's look, shared with the painted task rows.
    static QSize chipSize(const QString &label);
    static void paint(QPainter &painter, const QRectF &rect, const QString &label, bool overdue);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString iso_;
    bool overdue_;
};
