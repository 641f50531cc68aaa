/*
 * Lays out a fixed-width panel with the logo at the top and a stretch that pushes the name, the
 * tagline and three feature rows to the bottom. The text is white at set opacities. paintEvent
 * paints the panel's own background beneath those children: first the backdrop SVG scaled to cover
 * the panel, then a vertical shade of brandShade that grows darker toward the bottom.
 */
#include "BrandPanel.h"

#include "BrandMark.h"
#include "FractionalLabel.h"
#include "GlobalHotKey.h"
#include "SignInImages.h"
#include "SignInLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

using namespace SignInLook;

namespace {

QLabel *whiteText(const QString &text, const QFont &font, qreal opacity, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    // The opacity becomes an alpha: 0.85 gives qRound(216.75) = 217.
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, qRound(255 * opacity)));
    label->setPalette(palette);
    return label;
}

// Returns a layout, not a widget, while its labels are parented to `parent`. The icon is rendered
// at the parent's pixel ratio at build time, 14 units wide inside a 16-pixel column.
QLayout *featureRow(const QString &symbolName, const QString &text, QWidget *parent)
{
    const QColor colour(255, 255, 255, qRound(255 * 0.9));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *icon = new QLabel(parent);
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(symbol(symbolName, colour, 14, parent->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // 12.5 pixels, which a QLabel would round to 13.
    auto *label = new FractionalLabel(text, inter(12.5), 12.5, parent);
    label->setColor(colour);
    label->setWordWrap(true);
    row->addWidget(label, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

BrandPanel::BrandPanel(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(kWidth);

    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(28, 28, 28, 28);
    content->setSpacing(14);
    content->addWidget(new BrandMark(48, this), 0, Qt::AlignLeft);
    // This stretch takes all spare height, so the logo stays at the top and the text sits at the
    // bottom.
    content->addStretch(1);
    content->addWidget(whiteText("Mirvon", fraunces(34), 1.0, this));
    content->addWidget(whiteText("Your week, in the corner of your screen.", inter(15), 0.85, this));

    auto *features = new QVBoxLayout;
    features->setContentsMargins(0, 6, 0, 0);
    features->setSpacing(8);
    features->addLayout(featureRow("sun.max", "Today's tasks, tied to your KRs", this));
    features->addLayout(featureRow("sparkles", "One line from Mirvon each morning", this));
    features->addLayout(featureRow("keyboard", QString::fromLatin1(GlobalHotKey::quickAddKeysText) + " to add from anywhere",
                                           this));
    content->addLayout(features);
}

void BrandPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    // The clip keeps the parts of the backdrop that overflow the panel from being drawn.
    painter.setClipRect(frame);

    // Backdrop: scaled to fill the panel, aspect kept, centred, the rest cropped.
    const QSizeF natural = SignInImages::naturalSize("auth-backdrop");
    if (!natural.isEmpty()) {
        // Example: a 1000×800 backdrop in a 320×600 panel scales by max(0.32, 0.75) = 0.75 to
        // 750×600. It is then placed at x = (320 − 750) / 2 = −215, so both sides are cropped.
        const QSizeF filled = natural.scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF((frame.width() - filled.width()) / 2, (frame.height() - filled.height()) / 2),
                            filled);
        SignInImages::draw(painter, "auth-backdrop", target);
    }

    // The shade runs top to bottom: fully clear at the top, alpha 0.55 at 55% of the height, and
    // 0.92 at the bottom.
    QLinearGradient shade(frame.topLeft(), frame.bottomLeft());
    QColor colour = brandShade();
    colour.setAlphaF(0);
    shade.setColorAt(0, colour);
    colour.setAlphaF(0.55);
    shade.setColorAt(0.55, colour);
    colour.setAlphaF(0.92);
    shade.setColorAt(1, colour);
    painter.fillRect(frame, shade);
}
