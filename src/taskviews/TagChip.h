#pragma once

#include <QWidget>

#include <functional>

class HandButton;
class QPainter;

// A tag as a small capsule: a dot of the tag's colour, then "#" (faint) and
// the tag's text, and a remove button only when onRemove is given.
class TagChip : public QWidget
{
    Q_OBJECT

public:
    explicit TagChip(const QString &tag, std::function<void()> onRemove = {}, QWidget *parent = nullptr);

    QString tag() const { return tag_; }
    // The text the chip shows: "#" followed by the tag.
    QString text() const { return QStringLiteral("#") + tag_; }
    HandButton *removeButton() const { return remove_; }

    // The chip's look without a remove button, shared with the painted task
    // rows.
    static QSize chipSize(const QString &tag);
    static void paint(QPainter &painter, const QRectF &rect, const QString &tag);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString tag_;
    std::function<void()> onRemove_;
    HandButton *remove_ = nullptr;
};
