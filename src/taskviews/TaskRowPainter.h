#pragma once

#include "MTask.h"
#include "TextClamp.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

// One task row drawn without widgets, for the lists that paint their rows:
// the round check box, the title up to its line limit, the meta line's chips
// wrapping as a flow (8 pixels apart, rows 4 apart), the hover buttons (the
// sun, and the trash outside compact rows) and the selection fill. The row
// is measured and laid out once per width and day; the title's lines are laid
// out only up to the lines shown. What moves (hover, selection, the box's
// fill and pop) comes from the host in State.
class TaskRowPainter
{
public:
    struct Options
    {
        bool compact = false;
        // A tag not to show as a chip (the tag of the enclosing group).
        std::optional<QString> hideTag;
        // The title opens the task (a pointing hand over it).
        bool openable = false;
        bool operator==(const Options &) const = default;
    };

    enum class Part { none, check, title, sun, trash, meta };

    // A pressed part is drawn at this opacity until the button is released.
    static constexpr qreal pressedOpacity = 0.7;

    struct State
    {
        bool hovering = false;
        bool checkHovered = false;
        qreal selection = 0; // 0 none .. 1 the full fill
        qreal doneness = 0;  // the box: 0 open .. 1 done
        qreal pop = 1;       // the box's scale
        Part pressed = Part::none; // held down under the pointer
    };

    struct MetaItem
    {
        enum class Kind { due, bit, tag };
        Kind kind = Kind::bit;
        QString icon;
        QString text;
        QColor tint;
        bool overdue = false;
        QString toolTip; // plain text; empty when the item has none
        bool operator==(const MetaItem &) const = default;
    };

    struct Geometry
    {
        QRectF check; // the box's 18-pixel square
        QRectF title;
        bool titleOnOneLine = false; // the whole title fits its first line
        QList<MetaItem> items;
        QList<QRectF> itemRects;
        QRectF sun;   // empty when there is no such button
        QRectF trash;
        int height = 0;
    };

    static constexpr int padX = 12;
    static constexpr int checkBox = 18;
    // A full row's title shows at most this many lines, the last one cut:
    // service text of any length costs what a paragraph does.
    static constexpr int fullTitleLines = 40;

    TaskRowPainter();

    // Keeps the title's layouts when its text and font stay, and everything
    // worked out when the task and options are the same.
    void setTask(const MTask &task, const Options &options);
    const MTask &task() const { return task_; }
    const Options &options() const { return options_; }
    const TextClamp &title() const { return title_; }

    // The meta line's items in order, worked out against `today`.
    static QList<MetaItem> metaItems(const MTask &task, const std::optional<QString> &hideTag, const QString &today);
    static QStringList visibleTags(const MTask &task, const std::optional<QString> &hideTag);
    static bool hasMeta(const MTask &task, const std::optional<QString> &hideTag);
    // Words capitalised: first letter upper case, the others lower case.
    static QString capitalizedWords(const QString &text);
    // The effort words with their labels.
    static const QList<std::pair<QString, QString>> &effortTable();
    static QFont titleFont(bool compact);
    static QColor titleColor(bool done);
    // The opacity the sun and the trash are drawn at.
    static qreal sunOpacity(const MTask &task, bool hovering);
    static qreal trashOpacity(const MTask &task, bool compact, bool hovering);

    // Laid out at a width against today's day; kept until the width, the day
    // or the task changes.
    const Geometry &geometry(int width) const;
    // The same with today's day string as the host read it for a whole list.
    const Geometry &geometry(int width, const QString &today) const;
    int heightForWidth(int width) const { return geometry(width).height; }
    int heightForWidth(int width, const QString &today) const { return geometry(width, today).height; }

    // Draws a piece that many rows show alike (a chip, a meta bit, the box
    // at rest, a heading) from a pixmap kept in QPixmapCache under `key`
    // (which names everything the piece's look depends on), so a page of
    // rows scrolled into view shapes and fills each piece once rather than
    // once per row. The pixmap is made at the piece's fraction of a device
    // pixel, so it matches drawing in place; a painter that scales or turns
    // draws in place.
    static void drawKept(QPainter &painter, const QRectF &rect, QString key,
                         const std::function<void(QPainter &, const QRectF &)> &draw);

    // Draws the row into `rect`, only what crosses the painter's clip.
    void paint(QPainter &painter, const QRect &rect, const State &state) const;
    void paint(QPainter &painter, const QRect &rect, const State &state, const QString &today) const;

    // What is under a point of a row of the given width (row coordinates),
    // as the row is drawn: a hover button not shown (`hovering` false) is
    // not there.
    Part partAt(int width, const QPointF &point, bool hovering = true) const;
    // The help text under the point: a shown hover button's, or a meta item's.
    QString toolTipAt(int width, const QPointF &point, bool hovering = true) const;

private:
    // The title's height at a width: one line without a layout when its
    // natural width fits.
    int titleHeight(int width) const;
    // Whether short plain text fits a line by its characters' advances.
    bool quicklyFits(int width) const;

    bool set_ = false;
    MTask task_;
    Options options_;
    TextClamp title_;
    // The title shaped once for drawing, when it fits one line.
    mutable std::optional<QStaticText> oneLine_;
    mutable Geometry geometry_;
    mutable int geometryWidth_ = -1;
    mutable QString geometryDay_;
};
