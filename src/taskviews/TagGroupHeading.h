#pragma once

#include <QWidget>

#include <optional>

class QPainter;

// The heading of a group of tasks that share a first tag: a dot of the tag's
// colour, "#" and the tag, then the count; "No tag" for the group without one.
class TagGroupHeading : public QWidget
{
    Q_OBJECT

public:
    TagGroupHeading(std::optional<QString> tag, int count, QWidget *parent = nullptr);

    std::optional<QString> tag() const { return tag_; }
    int count() const { return count_; }
    // The heading's text without the count: "#eng" or "No tag".
    QString title() const;

    // The heading's look, shared with the lists that paint their groups.
    static QString titleFor(const std::optional<QString> &tag);
    static QSize headingSize(const std::optional<QString> &tag, int count);
    static void paint(QPainter &painter, const QRectF &rect, const std::optional<QString> &tag, int count,
                      const QColor &ink);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> tag_;
    int count_;
};
