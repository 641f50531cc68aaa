/*
 * Maps view symbol names to packed SVG files and draws them tinted by rewriting the SVG text
 * before parsing. Three caches stack up: raw file bytes by path, parsed renderers by path and ARGB
 * colour, and finished pixmaps in QPixmapCache by symbol, colour, size and pixel ratio. pixmap()
 * and icon() draw through paint(), which resolves the path through the table, so an unknown symbol
 * yields a transparent pixmap and draws nothing.
 */
#include "Icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

namespace {

// Symbol name -> Phosphor file under :/theme/icons/.
const QHash<QString, QString> &table()
{
    // Built once, on first call. Two names lead to the same file, so names are not one-to-one with
    // files.
    static const QHash<QString, QString> map = {
        {QStringLiteral("alarm"), QStringLiteral("regular/alarm.svg")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("regular/arrows-clockwise.svg")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("regular/arrows-out-simple.svg")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("regular/arrow-square-out.svg")},
        {QStringLiteral("arrowshape.turn.up.left"), QStringLiteral("regular/arrow-bend-up-left.svg")},
        {QStringLiteral("binoculars"), QStringLiteral("regular/binoculars.svg")},
        {QStringLiteral("bubble.left"), QStringLiteral("regular/chat-circle.svg")},
        {QStringLiteral("bubble.left.fill"), QStringLiteral("fill/chat-circle-fill.svg")},
        {QStringLiteral("building.2"), QStringLiteral("regular/buildings.svg")},
        {QStringLiteral("calendar"), QStringLiteral("regular/calendar.svg")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("regular/chart-line-up.svg")},
        {QStringLiteral("checklist"), QStringLiteral("regular/list-checks.svg")},
        {QStringLiteral("checkmark"), QStringLiteral("bold/check-bold.svg")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("regular/check-circle.svg")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("fill/check-circle-fill.svg")},
        {QStringLiteral("chevron.down"), QStringLiteral("regular/caret-down.svg")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("regular/caret-up-down.svg")},
        {QStringLiteral("cloud"), QStringLiteral("regular/cloud.svg")},
        {QStringLiteral("cpu"), QStringLiteral("regular/cpu.svg")},
        {QStringLiteral("cup.and.saucer"), QStringLiteral("regular/coffee.svg")},
        {QStringLiteral("doc.text"), QStringLiteral("regular/file-text.svg")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("regular/warning-circle.svg")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("regular/warning.svg")},
        {QStringLiteral("flag"), QStringLiteral("regular/flag.svg")},
        {QStringLiteral("gauge.with.needle"), QStringLiteral("regular/gauge.svg")},
        {QStringLiteral("gearshape"), QStringLiteral("regular/gear.svg")},
        {QStringLiteral("globe"), QStringLiteral("regular/globe.svg")},
        {QStringLiteral("keyboard"), QStringLiteral("regular/keyboard.svg")},
        {QStringLiteral("leaf"), QStringLiteral("regular/leaf.svg")},
        {QStringLiteral("list.bullet"), QStringLiteral("regular/list-bullets.svg")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("regular/magnifying-glass.svg")},
        {QStringLiteral("moon.stars"), QStringLiteral("regular/moon-stars.svg")},
        {QStringLiteral("number"), QStringLiteral("regular/hash.svg")},
        {QStringLiteral("party.popper"), QStringLiteral("regular/confetti.svg")},
        {QStringLiteral("person.circle"), QStringLiteral("regular/user-circle.svg")},
        {QStringLiteral("person.wave.2"), QStringLiteral("regular/hand-waving.svg")},
        {QStringLiteral("plus"), QStringLiteral("regular/plus.svg")},
        {QStringLiteral("power"), QStringLiteral("regular/power.svg")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("regular/question.svg")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("regular/sign-out.svg")},
        {QStringLiteral("repeat"), QStringLiteral("regular/repeat.svg")},
        {QStringLiteral("sparkles"), QStringLiteral("regular/sparkle.svg")},
        {QStringLiteral("sun.max"), QStringLiteral("regular/sun.svg")},
        {QStringLiteral("sun.max.fill"), QStringLiteral("fill/sun-fill.svg")},
        {QStringLiteral("sunrise"), QStringLiteral("regular/sun-horizon.svg")},
        {QStringLiteral("sunset"), QStringLiteral("regular/sun-horizon.svg")},
        {QStringLiteral("target"), QStringLiteral("regular/target.svg")},
        {QStringLiteral("text.alignleft"), QStringLiteral("regular/text-align-left.svg")},
        {QStringLiteral("text.badge.plus"), QStringLiteral("regular/list-plus.svg")},
        {QStringLiteral("trash"), QStringLiteral("regular/trash.svg")},
        {QStringLiteral("xmark"), QStringLiteral("bold/x-bold.svg")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("fill/x-circle-fill.svg")},
    };
    return map;
}

// The SVG text with its colour written in; Phosphor draws with currentColor.
QByteArray tintedSvg(const QString &path, const QColor &color)
{
    // Raw bytes per path, read once; a file that fails to open is stored as empty and not tried
    // again.
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(path);
    if (it == sources.end()) {
        QFile file(path);
        it = sources.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    // A copy, so the tint never touches the cached source.
    QByteArray svg = *it;
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    // Every currentColor is replaced, whether in fill or stroke.
    svg.replace("currentColor", rgb);
    // Hex RGB drops alpha, so it goes on the root element as opacity: alpha 128 gives alphaF
    // 0.50196, written as 0.502.
    if (color.alpha() < 255)
        svg.replace("<svg ", "<svg opacity=\"" + QByteArray::number(color.alphaF(), 'f', 3) + "\" ");
    return svg;
}

} // namespace

QStringList Icons::names()
{
    // QHash keys come in no fixed order, hence the sort.
    QStringList list = table().keys();
    list.sort();
    return list;
}

bool Icons::has(const QString &symbol) { return table().contains(symbol); }

QString Icons::resourcePath(const QString &symbol)
{
    const auto it = table().constFind(symbol);
    // Known symbols resolve under the theme's icon resource prefix.
    return it == table().constEnd() ? QString() : QStringLiteral(":/theme/icons/") + *it;
}

void Icons::paint(QPainter &painter, const QString &symbol, const QColor &color, const QRectF &rect)
{
    const QString path = resourcePath(symbol);
    if (path.isEmpty())
        return;
    // Parsed once per symbol and colour: rows paint the same few icons over
    // and over. The set is small (symbols times theme colours); the bound
    // only guards against an unforeseen stream of colours.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // The key takes ARGB so two colours differing only in alpha get their own renderer, matching
    // the opacity written into the SVG.
    const QString key = path + QLatin1Char('#') + color.name(QColor::HexArgb);
    // operator[] inserts an empty slot on a miss, so the size check below counts it.
    std::shared_ptr<QSvgRenderer> &renderer = renderers[key];
    if (!renderer) {
        if (renderers.size() > 512) {
            renderers.clear();
            // Clearing drops the new slot too; the reference is not used again, and the call
            // restarts to insert into the emptied map.
            return paint(painter, symbol, color, rect);
        }
        renderer = std::make_shared<QSvgRenderer>(tintedSvg(path, color));
    }
    // The symbol is fitted to the shorter side and centred: a 40x24 rect draws in 24x24 starting 8
    // px in from the left.
    const qreal side = qMin(rect.width(), rect.height());
    renderer->render(&painter, QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
}

QPixmap Icons::pixmap(const QString &symbol, const QColor &color, int size, qreal devicePixelRatio)
{
    const QString key = QStringLiteral("mirvon-icon:%1:%2:%3:%4")
                            .arg(symbol, color.name(QColor::HexArgb))
                            .arg(size)
                            .arg(devicePixelRatio);
    QPixmap result;
    // QPixmapCache may evict an entry at any time, after which the pixmap is drawn anew.
    if (QPixmapCache::find(key, &result))
        return result;
    // Drawn in device pixels: size 16 at ratio 2 gives 32x32; never below 1 px.
    const int side = qMax(1, qRound(size * devicePixelRatio));
    result = QPixmap(side, side);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, symbol, color, QRectF(0, 0, side, side));
    }
    // The ratio is set after painting, so painting works in device pixels and the pixmap reports a
    // logical size of 16 to layouts.
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon Icons::icon(const QString &symbol, const QColor &color, int size)
{
    QIcon result;
    // Both 1x and 2x pixmaps go in so QIcon can pick one for the screen.
    result.addPixmap(pixmap(symbol, color, size, 1.0));
    result.addPixmap(pixmap(symbol, color, size, 2.0));
    return result;
}
