/*
 * Lays out, paints and hit-tests a single task row: a check box, a title, a wrapping flow of meta
 * chips, and sun and trash buttons. setTask stores the task and options and drops any cached
 * geometry. geometry() then builds every rect for a given width and day and keeps the result until
 * the width, the day or the task changes. paint, partAt and toolTipAt all read that one geometry,
 * so what is drawn and what is clicked always agree. Chip sizes, due labels and ASCII advance
 * tables live in function-local statics that every painter shares.
 */
#include "TaskRowPainter.h"

#include "DateISO.h"
#include "DueChip.h"
#include "Icons.h"
#include "MetaBit.h"
#include "Painting.h"
#include "PlainText.h"
#include "SystemColor.h"
#include "TagChip.h"
#include "TaskCheck.h"
#include "TaskCommands.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>

#include <array>
#include <cmath>
#include <type_traits>

namespace {

// The box is laid out in its own 18-pixel square, a little below the title's
// top; its pop is drawn over what is around it and takes no room.
constexpr int checkTop = 3;
// Pixel gaps. textGap separates the box from the title and the title from the buttons.
// titleMetaGap sits between the title and the meta flow. itemGap and itemRowGap are the horizontal
// and vertical gaps inside the flow.
constexpr int textGap = 10, titleMetaGap = 5, itemGap = 8, itemRowGap = 4;
// A full row shows the sun and the trash, 2 × 26 + 2 = 54 px. A compact row shows only the sun, 26
// px.
constexpr int button = 26, buttonGap = 2;
constexpr int extraLineSpacing = 3;
// Service text in a chip is measured and drawn from this much of it: more
// never fits a row.
constexpr qsizetype chipText = 256;

QString text(const char *source) { return QCoreApplication::translate("TaskRow", source); }

// The colour's 64-bit RGBA in hex. It goes into pixmap cache keys so that a theme colour change
// misses the cache instead of reusing stale pixels.
QString colorKey(const QColor &color) { return QString::number(color.rgba64(), 16); }

int paddingY(bool compact) { return compact ? 7 : 10; }

// A done task has no buttons at all, so its title gets the full width up to the right padding.
int buttonsWidth(const MTask &task, bool compact)
{
    if (task.done)
        return 0;
    return compact ? button : 2 * button + buttonGap;
}

// Kept by text: the same few days, tags and labels come back on many rows.
template <typename Make>
const auto &kept(QHash<QString, std::invoke_result_t<Make>> &cache, const QString &key, Make make)
{
    // Past 4096 entries the whole hash is cleared rather than trimmed. The returned reference
    // points into the hash, so callers copy it before using the same cache again.
    if (cache.size() > 4096)
        cache.clear();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, make());
    return *it;
}

QSize itemSize(const TaskRowPainter::MetaItem &item)
{
    // Each kind has its own hash: the same text can appear as a due label, a tag and a bit, and
    // each has its own size.
    static QHash<QString, QSize> dues, tags, bits;
    switch (item.kind) {
    case TaskRowPainter::MetaItem::Kind::due:
        return kept(dues, item.text, [&] { return DueChip::chipSize(item.text); });
    case TaskRowPainter::MetaItem::Kind::tag:
        return kept(tags, item.text, [&] { return TagChip::chipSize(item.text); });
    case TaskRowPainter::MetaItem::Kind::bit:
        // Bits fall through to the lookup after the switch.
        break;
    }
    return kept(bits, item.text, [&] { return MetaBit::bitSize(item.text); });
}

// The due chip's label for a day, against today.
QString dayLabel(const QString &iso, const QString &today)
{
    static QHash<QString, QString> labels;
    static QString labelsDay;
    // The label cache belongs to one day. When `today` changes, every label is worked out again. A
    // day with no label shows its ISO text as is.
    if (labelsDay != today) {
        labels.clear();
        labelsDay = today;
    }
    return kept(labels, iso, [&] { return DateISO::dayLabel(iso).value_or(iso); });
}

// The width of plain ASCII text as the sum of its characters' advances, or
// -1 for other text: enough to tell that a title fits on one line without
// shaping it.
qreal asciiWidth(const QString &text, const QFont &font)
{
    // One table per font key. Only indices 32 to 126 are filled. Any other character makes the
    // function return -1, so the caller falls back to shaping. For example, "Buy milk" is the sum
    // of eight advances, while text with "é" or a tab gives -1.
    static QHash<QString, std::array<qreal, 128>> tables; // by font key
    const QString key = font.key();
    auto it = tables.find(key);
    if (it == tables.end()) {
        std::array<qreal, 128> table{};
        const QFontMetricsF fm(font);
        for (int c = 32; c < 127; ++c)
            table[c] = fm.horizontalAdvance(QChar(c));
        it = tables.insert(key, table);
    }
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || u >= 127)
            return -1;
        width += (*it)[u];
    }
    return width;
}

} // namespace

// The title starts in the regular font with the full line limit. setTask switches it for compact
// rows.
TaskRowPainter::TaskRowPainter() : title_(titleFont(false), fullTitleLines, extraLineSpacing) {}

const QList<std::pair<QString, QString>> &TaskRowPainter::effortTable()
{
    // Maps effort keys to labels. metaItems shows an item only for a key listed here.
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("quick"), QStringLiteral("Quick")},
        {QStringLiteral("short"), QStringLiteral("An hour")},
        {QStringLiteral("half"), QStringLiteral("Half a day")},
        {QStringLiteral("deep"), QStringLiteral("A day or more")},
    };
    return table;
}

QString TaskRowPainter::capitalizedWords(const QString &text)
{
    // Lower-cases everything, then upper-cases the first character after each run of whitespace.
    // For example, "HIGH priority" becomes "High Priority".
    QString result = text.toLower();
    bool start = true;
    for (QChar &c : result) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return result;
}

QFont TaskRowPainter::titleFont(bool compact)
{
    // Made once: every measure asks for it.
    static const QFont regular = Theme::interFont(14);
    static const QFont small = Theme::interFont(13);
    return compact ? small : regular;
}

QColor TaskRowPainter::titleColor(bool done) { return done ? Theme::muted() : Theme::ink(); }

// Used both to draw and to hit-test, so a sun at opacity 0 is neither seen nor clickable. A done
// task never shows it.
qreal TaskRowPainter::sunOpacity(const MTask &task, bool hovering)
{
    if (task.done)
        return 0;
    return hovering || TaskCommands::markedForToday(task) ? 1 : 0;
}

// The trash shows only on a hovered, not-done, non-compact row.
qreal TaskRowPainter::trashOpacity(const MTask &task, bool compact, bool hovering)
{
    return task.done || compact || !hovering ? 0 : 1;
}

// Drops every tag equal to hideTag. With no hideTag, all tags are kept in their order.
QStringList TaskRowPainter::visibleTags(const MTask &task, const std::optional<QString> &hideTag)
{
    QStringList tags;
    for (const QString &tag : task.tags)
        if (!hideTag || tag != *hideTag)
            tags.append(tag);
    return tags;
}

// True when any field that metaItems reads is set. This lets geometry skip building the list for
// rows with no meta.
bool TaskRowPainter::hasMeta(const MTask &task, const std::optional<QString> &hideTag)
{
    return task.dueDate || task.priority || task.effort || !task.subtasks.isEmpty() || !task.description.isEmpty()
        || (task.repeatRule != QLatin1String("none") && MTask::repeatOptions().contains(task.repeatRule))
        || (task.link && task.link->label) || !visibleTags(task, hideTag).isEmpty();
}

// Items come in a fixed order: due, priority, effort, subtasks, description, repeat, link label,
// tags. That order is also the flow's left-to-right order.
QList<TaskRowPainter::MetaItem> TaskRowPainter::metaItems(const MTask &task, const std::optional<QString> &hideTag,
                                                          const QString &today)
{
    using Kind = MetaItem::Kind;
    QList<MetaItem> items;
    // Overdue is a text comparison with today, so it relies on both strings being in the same day
    // format.
    if (task.dueDate)
        items.append({Kind::due, QStringLiteral("calendar"), dayLabel(*task.dueDate, today),
                      *task.dueDate < today ? Theme::readableOn(SystemColor::red(), Theme::background()) : Theme::muted(),
                      *task.dueDate < today, {}});
    if (task.priority) {
        const QString &word = *task.priority;
        // Words in the priority's hue, a shade darker where the hue does not read on the list.
        const QColor tint = word == QLatin1String("high")   ? Theme::readableOn(SystemColor::red(), Theme::background())
                          : word == QLatin1String("medium") ? Theme::readableOn(SystemColor::orange(), Theme::background())
                                                            : Theme::muted();
        // The word is cut to chipText and then capitalised, so "medium" is drawn as "Medium".
        items.append({Kind::bit, QStringLiteral("flag"), capitalizedWords(word.left(chipText)), tint, false, {}});
    }
    if (task.effort) {
        for (const auto &[key, label] : effortTable())
            if (key == *task.effort)
                items.append({Kind::bit, QStringLiteral("gauge.with.needle"), label, Theme::muted(), false, {}});
    }
    if (!task.subtasks.isEmpty()) {
        // Shows done over total subtasks, for example "2/5".
        const auto done = std::count_if(task.subtasks.cbegin(), task.subtasks.cend(),
                                        [](const MTask::Subtask &s) { return s.done; });
        items.append({Kind::bit, QStringLiteral("checklist"),
                      QString::number(done) + QLatin1Char('/') + QString::number(task.subtasks.size()), Theme::muted(),
                      false, {}});
    }
    // A description gives an icon with no text. The description itself is kept only as the item's
    // tooltip.
    if (!task.description.isEmpty())
        items.append({Kind::bit, QStringLiteral("text.alignleft"), {}, Theme::muted(), false, task.description});
    // "none" and rules not in repeatOptions show nothing. A shown rule's name from repeatTable is
    // used only as the tooltip.
    if (task.repeatRule != QLatin1String("none") && MTask::repeatOptions().contains(task.repeatRule)) {
        QString label;
        for (const auto &[key, name] : MTask::repeatTable())
            if (key == task.repeatRule)
                label = name;
        items.append({Kind::bit, QStringLiteral("repeat"), {}, Theme::muted(), false, label});
    }
    if (task.link && task.link->label)
        items.append({Kind::bit, QStringLiteral("target"), task.link->label->left(chipText), Theme::muted(), false, {}});
    for (const QString &tag : visibleTags(task, hideTag))
        items.append({Kind::tag, {}, tag.left(chipText), Theme::muted(), false, {}});
    return items;
}

// An identical task and identical options return at once. The cached geometry and the shaped title
// stay valid, so repeated calls from model updates cost nothing.
void TaskRowPainter::setTask(const MTask &task, const Options &options)
{
    // The same row in another place (a search's results, another view)
    // keeps what it worked out.
    if (set_ && options == options_ && task == task_)
        return;
    set_ = true;
    // The font and line limit are reset when compactness changes, or when no geometry was worked
    // out since the previous set (geometryWidth_ is -1 then).
    if (options.compact != options_.compact || geometryWidth_ < 0) {
        title_.setFont(titleFont(options.compact));
        title_.setMaximumLines(options.compact ? 2 : fullTitleLines);
    }
    // The shaped one-line title stays cached while the text and the font size are unchanged.
    if (task.text != task_.text || options.compact != options_.compact)
        oneLine_.reset();
    title_.setText(task.text);
    task_ = task;
    options_ = options;
    // Width -1 matches no real width, so the next geometry() call rebuilds at any width.
    geometryWidth_ = -1;
}

bool TaskRowPainter::quicklyFits(int width) const
{
    // Short plain text is measured by its characters' advances, with room
    // for what shaping could add.
    const qreal quick = task_.text.size() < 200 ? asciiWidth(task_.text, title_.font()) : -1;
    // Allows 5% plus 2 px for shaping. For example, advances summing to 90 give 96.5, which fits
    // at 100 but not at 96. Titles of 200 or more characters never take this route.
    return quick >= 0 && quick * 1.05 + 2 <= width;
}

int TaskRowPainter::titleHeight(int width) const
{
    // Most titles fit on one line: that needs a width, not a layout.
    if (quicklyFits(width) || (!task_.text.contains(QLatin1Char('\n')) && title_.naturalWidth() <= width)) {
        static const int small = int(std::ceil(QFontMetricsF(titleFont(true)).height()));
        static const int regular = int(std::ceil(QFontMetricsF(titleFont(false)).height()));
        return options_.compact ? small : regular;
    }
    // Otherwise the title is wrapped by the clamp, up to its maximum number of lines.
    return title_.heightForWidth(width);
}

const TaskRowPainter::Geometry &TaskRowPainter::geometry(int width) const { return geometry(width, DateISO::today()); }

const TaskRowPainter::Geometry &TaskRowPainter::geometry(int width, const QString &today) const
{
    // The cache is keyed by width and day. setTask sets the width to -1, so any change of task
    // also misses.
    if (width == geometryWidth_ && today == geometryDay_)
        return geometry_;
    geometryWidth_ = width;
    geometryDay_ = today;

    Geometry g;
    const bool compact = options_.compact;
    const int padY = paddingY(compact);
    g.check = QRectF(padX, padY + checkTop, checkBox, checkBox);
    const int buttons = buttonsWidth(task_, compact);
    const int textX = padX + checkBox + textGap;
    // The title loses the padding on both sides, the box and its gap, and the buttons plus one
    // more textGap. With 54 px of buttons, that is 64 px on the right. qMax keeps the width at
    // least 1 on very narrow rows.
    const int textW = qMax(1, width - textX - padX - (buttons > 0 ? buttons + textGap : 0));
    const int titleH = titleHeight(textW);
    g.title = QRectF(textX, padY, textW, titleH);
    // Only the quick ASCII route draws the title as a static line. Titles that fit by natural
    // width still paint through the clamp.
    g.titleOnOneLine = quicklyFits(textW);
    int textH = titleH;
    if (hasMeta(task_, options_.hideTag)) {
        g.items = metaItems(task_, options_.hideTag, today);
        // The flow: left to right, wrapping when the width runs out; each item
        // centred against the tallest before it on its row.
        const qreal top = padY + titleH + titleMetaGap;
        // For example, with textW = 200 and items 120 and 100 wide: the first sits at textX and x
        // moves to textX + 128. Then 128 + 100 > 200, so the second wraps to y + rowH + 4.
        qreal x = textX, y = top, rowH = 0;
        for (const MetaItem &item : std::as_const(g.items)) {
            QSize s = itemSize(item);
            // An item wider than the text column is clipped to it, so it fits a line on its own.
            s.setWidth(qMin(s.width(), textW));
            // The x > textX test keeps the first item of a line from wrapping, so no line is ever
            // left empty.
            if (x > textX && x + s.width() > textX + textW) {
                x = textX;
                y += rowH + itemRowGap;
                rowH = 0;
            }
            // An item is centred against the tallest item already on its line. The first item sits
            // at the line's top, and a later, taller item does not move the items before it.
            const qreal itemTop = rowH > 0 ? y + (rowH - s.height()) / 2 : y;
            g.itemRects.append(QRectF(QPointF(x, itemTop), s));
            x += s.width() + itemGap;
            rowH = qMax<qreal>(rowH, s.height());
        }
        // Adds the flow's extent, from its top to the bottom of its last line, rounded up to whole
        // pixels.
        textH += titleMetaGap + int(std::ceil(y + rowH - top));
    }
    if (buttons > 0) {
        // The buttons are right-aligned and top-aligned with the title: the sun first, and the
        // trash to its right on full rows.
        const int x = width - padX - buttons;
        g.sun = QRectF(x, padY, button, button);
        if (!compact)
            g.trash = QRectF(x + button + buttonGap, padY, button, button);
    }
    // The height is twice the padding plus the tallest of three things: the box with its offset,
    // the title with its meta, and a button when there is one.
    g.height = 2 * padY + qMax(qMax(checkTop + checkBox, textH), buttons > 0 ? button : 0);
    geometry_ = std::move(g);
    return geometry_;
}

// Draws through a pixmap kept in QPixmapCache. The key is the caller's content key plus size,
// device pixel ratio and sub-pixel offset. Scaled or rotated painters, and painters with no
// device, draw directly instead.
void TaskRowPainter::drawKept(QPainter &p, const QRectF &r, QString key,
                              const std::function<void(QPainter &, const QRectF &)> &draw)
{
    const QTransform &t = p.transform();
    if (t.type() > QTransform::TxTranslate || !p.device()) {
        draw(p, r);
        return;
    }
    constexpr int margin = 2; // antialiased edges
    const qreal dpr = p.device()->devicePixelRatioF();
    // The device position is split into whole pixels and a fraction. The fraction is rounded to
    // eighths in the key. For example, with a ratio of 1, x = 10.3 gives whole 10, fraction 0.3,
    // and key part 2.
    const QPointF at = t.map(r.topLeft()) * dpr;
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    const QPointF fraction = (at - whole) / dpr;
    // Two pixels of margin on each side for antialiasing, plus one pixel for the fraction's shift.
    const QSize size = (QSizeF(r.width() + 2 * margin + 1, r.height() + 2 * margin + 1) * dpr).toSize();
    key += QStringLiteral("|%1x%2|%3|%4,%5")
               .arg(r.width())
               .arg(r.height())
               .arg(dpr)
               .arg(qRound(fraction.x() * 8))
               .arg(qRound(fraction.y() * 8));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(size);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter piece(&pixmap);
        // The piece inherits hints, font and pen, so a cached chip looks like one drawn directly.
        piece.setRenderHints(p.renderHints());
        piece.setFont(p.font());
        piece.setPen(p.pen());
        draw(piece, QRectF(QPointF(margin, margin) + fraction, r.size()));
        piece.end();
        QPixmapCache::insert(key, pixmap);
    }
    // Drawn untransformed at whole device pixels, where the piece's fraction
    // was painted into the pixmap.
    p.save();
    p.resetTransform();
    p.drawPixmap(QPointF(whole.x() / dpr - margin, whole.y() / dpr - margin), pixmap);
    p.restore();
}

void TaskRowPainter::paint(QPainter &p, const QRect &rect, const State &state) const
{
    paint(p, rect, state, DateISO::today());
}

void TaskRowPainter::paint(QPainter &p, const QRect &rect, const State &state, const QString &today) const
{
    const Geometry &g = geometry(rect.width(), today);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // The clip is read after the translate, so it is in the row's own coordinates. With no clip,
    // the whole row counts as exposed.
    const QRectF exposed = p.clipBoundingRect().isEmpty() ? QRectF(0, 0, rect.width(), rect.height())
                                                          : p.clipBoundingRect();

    if (state.selection > 0) {
        QColor fill = Theme::accent();
        // selection is clamped to 0..1, so the accent fill reaches at most 7% alpha.
        fill.setAlphaF(float(0.07 * qBound<qreal>(0, state.selection, 1)));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(Painting::roundedRect(QRectF(0, 0, rect.width(), rect.height()), 6));
    }

    const qreal rowOpacity = p.opacity();
    // Part::none is the look of what cannot be pressed: always whole, also
    // while nothing is pressed (when state.pressed is none too).
    const auto pressedLook = [&](Part part) {
        // Opacity is always set relative to the row's incoming opacity, such as a row fading in,
        // never as an absolute value.
        p.setOpacity(rowOpacity * (part != Part::none && state.pressed == part ? pressedOpacity : 1));
    };
    pressedLook(Part::check);
    // Only the resting box (full pop, fully done or not done) is cached. Mid-animation frames
    // differ each time and are drawn directly.
    if (state.pop == 1 && (state.doneness == 0 || state.doneness == 1)) {
        drawKept(p, g.check,
                   QStringLiteral("row-box|%1|%2|%3")
                       .arg(int(state.doneness))
                       .arg(state.checkHovered)
                       .arg(colorKey(TaskCheck::outlineColorFor(state.doneness, state.checkHovered))),
                   [&](QPainter &piece, const QRectF &in) {
                       TaskCheck::paintBox(piece, in.center(), state.doneness, 1, state.checkHovered);
                   });
    } else {
        TaskCheck::paintBox(p, g.check.center(), state.doneness, state.pop, state.checkHovered);
    }
    pressedLook(Part::title);

    p.setPen(titleColor(task_.done));
    const int titleWidth = int(g.title.width());
    // The static text is shaped once and kept across paints until setTask drops it.
    if (g.title.intersects(exposed) && g.titleOnOneLine) {
        // Drawn as the one line it is: no line breaker, shaped once.
        if (!oneLine_) {
            oneLine_.emplace(task_.text);
            oneLine_->setTextFormat(Qt::PlainText);
            oneLine_->prepare(QTransform(), title_.font());
        }
        p.setFont(title_.font());
        p.drawStaticText(g.title.topLeft(), *oneLine_);
        if (task_.done) {
            QColor strike = Theme::muted();
            strike.setAlphaF(0.5f);
            p.setPen(QPen(strike, 1));
            const QFontMetricsF fm(title_.font());
            // The strike runs through the middle of the x-height, ascent − xHeight / 2 below the
            // line's top.
            const qreal mid = g.title.top() + fm.ascent() - fm.xHeight() / 2;
            p.drawLine(QPointF(g.title.left(), mid), QPointF(g.title.left() + oneLine_->size().width(), mid));
        }
    } else if (g.title.intersects(exposed)) {
        title_.paint(p, g.title.topLeft(), titleWidth, exposed);
        if (task_.done) {
            QColor strike = Theme::muted();
            strike.setAlphaF(0.5f);
            p.setPen(QPen(strike, 1));
            const QFontMetricsF fm(title_.font());
            qreal y = g.title.top();
            // One stroke per laid-out line, each as long as that line. A short last line gets a
            // short strike.
            for (const TextClamp::Line &line : title_.layout(titleWidth).lines) {
                const qreal mid = y + fm.ascent() - fm.xHeight() / 2;
                p.drawLine(QPointF(g.title.left(), mid), QPointF(g.title.left() + line.width, mid));
                y += title_.lineStep();
            }
        }
    }

    // Meta chips are never dimmed by a press.
    pressedLook(Part::none);
    for (qsizetype i = 0; i < g.items.size(); ++i) {
        const MetaItem &item = g.items[i];
        const QRectF &r = g.itemRects[i];
        // Chips outside the exposed area are skipped, so a partial repaint draws only what it
        // needs.
        if (!r.intersects(exposed))
            continue;
        switch (item.kind) {
        case MetaItem::Kind::due:
            drawKept(p, r,
                       QStringLiteral("row-due|%1|%2|%3|%4|%5")
                           .arg(item.text)
                           .arg(item.overdue)
                           .arg(colorKey(Theme::muted()), colorKey(Theme::border()), colorKey(SystemColor::red())),
                       [&](QPainter &piece, const QRectF &in) { DueChip::paint(piece, in, item.text, item.overdue); });
            break;
        case MetaItem::Kind::tag:
            drawKept(p, r,
                       QStringLiteral("row-tag|%1|%2|%3|%4")
                           .arg(item.text, colorKey(Theme::surface()), colorKey(Theme::border()), colorKey(Theme::ink())),
                       [&](QPainter &piece, const QRectF &in) { TagChip::paint(piece, in, item.text); });
            break;
        case MetaItem::Kind::bit:
            drawKept(p, r, QStringLiteral("row-bit|%1|%2|%3").arg(item.icon, item.text, colorKey(item.tint)),
                       [&](QPainter &piece, const QRectF &in) { MetaBit::paint(piece, in, item.icon, item.text, item.tint); });
            break;
        }
    }

    if (!g.sun.isEmpty()) {
        if (const qreal opacity = sunOpacity(task_, state.hovering); opacity > 0) {
            // Marked for today shows a filled orange sun. Otherwise a muted outline sun appears on
            // hover.
            const bool today = TaskCommands::markedForToday(task_);
            p.save();
            pressedLook(Part::sun);
            p.setOpacity(p.opacity() * opacity);
            Icons::paint(p, today ? QStringLiteral("sun.max.fill") : QStringLiteral("sun.max"),
                         today ? SystemColor::orange() : Theme::muted(),
                         QRectF(g.sun.center() - QPointF(6, 6), QSizeF(12, 12)));
            p.restore();
        }
    }
    if (!g.trash.isEmpty()) {
        if (const qreal opacity = trashOpacity(task_, options_.compact, state.hovering); opacity > 0) {
            p.save();
            pressedLook(Part::trash);
            p.setOpacity(p.opacity() * opacity);
            Icons::paint(p, QStringLiteral("trash"), Theme::muted(),
                         QRectF(g.trash.center() - QPointF(5.5, 5.5), QSizeF(11, 11)));
            p.restore();
        }
    }
    p.restore();
}

TaskRowPainter::Part TaskRowPainter::partAt(int width, const QPointF &point, bool hovering) const
{
    const Geometry &g = geometry(width);
    // Points outside the row's geometry height or width hit nothing. The check box is tested first
    // with hitSlop around it, so its enlarged area wins over the title next to it.
    if (point.y() < 0 || point.y() >= g.height || point.x() < 0 || point.x() >= width)
        return Part::none;
    constexpr int slop = TaskCheck::hitSlop;
    if (g.check.adjusted(-slop, -slop, slop, slop).contains(point))
        return Part::check;
    // Hidden buttons take no clicks: the sun shows while hovering or when
    // marked for today, the trash only while hovering. A row scrolled under
    // a still pointer is not hovered until the pointer moves.
    if (g.sun.contains(point) && sunOpacity(task_, hovering) > 0)
        return Part::sun;
    if (g.trash.contains(point) && trashOpacity(task_, options_.compact, hovering) > 0)
        return Part::trash;
    for (const QRectF &r : g.itemRects)
        if (r.contains(point))
            return Part::meta;
    if (g.title.contains(point)) {
        // Only the drawn lines, not the blank after a short last line.
        const TextClamp::Layout &layout = title_.layout(int(g.title.width()));
        const qsizetype line = qsizetype((point.y() - g.title.top()) / title_.lineStep());
        if (line < layout.lines.size() && point.x() <= g.title.left() + layout.lines[line].width)
            return Part::title;
    }
    return Part::none;
}

// The buttons take their tooltip from the hit part. Otherwise the first meta item under the point
// supplies its tooltip text (a description or a repeat name) as plain text. Items without a
// tooltip give an empty string.
QString TaskRowPainter::toolTipAt(int width, const QPointF &point, bool hovering) const
{
    const Geometry &g = geometry(width);
    switch (partAt(width, point, hovering)) {
    case Part::sun:
        return TaskCommands::markedForToday(task_) ? text("Remove from Today") : text("Do today");
    case Part::trash:
        return text("Delete");
    default:
        break;
    }
    for (qsizetype i = 0; i < g.itemRects.size(); ++i)
        if (g.itemRects[i].contains(point) && !g.items[i].toolTip.isEmpty())
            return PlainText::toolTip(g.items[i].toolTip);
    return {};
}
