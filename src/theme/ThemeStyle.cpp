/*
 * Wraps Qt's Fusion style in a proxy that replaces the palette, metrics and painting of push
 * buttons, fields, check boxes, radio buttons, menus, scroll bars, combo boxes and tooltips with
 * the Theme roles, and passes everything else to Fusion. Geometry and drawing share one source:
 * drawScrollBar and drawComboBox ask subControlRect for the slider and the arrow box, and
 * plainMenuItemSize reserves the insets that drawPlainMenuItem later draws within. Menu rows go
 * one of two ways: plain rows (no check, icon or separator) are laid out and drawn here, and the
 * rest are drawn by Fusion from a recoloured copy of the option. Each drawing path saves and
 * restores the painter around its changes.
 */
#include "ThemeStyle.h"

#include "Icons.h"
#include "Painting.h"
#include "Theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

namespace {

// Side of the check box and radio indicators in pixels, used both for the reported metric and for
// the box that is drawn.
constexpr int indicatorSize = 16;
// Shortest slider length, unless the bar itself is shorter.
constexpr int sliderMinLength = 24;
// Width of the combo box's chevron column at its trailing edge, shared by the size hint, the arrow
// rect and the edit field.
constexpr int arrowBox = 22;
// Gap before a combo box's edit field at its leading edge.
constexpr int editInset = 9;
// Menus as the account menu draws its rows: the surface inside a 1 px border,
// rows 8 in from the sides and 6 above and below their text, the row under
// the pointer on a rounded tint.
constexpr int menuMargin = 4;
constexpr int menuRowInset = 8;
// Least height of a menu row; taller text keeps its own height.
constexpr int menuRowHeight = 28;
// Corner radius of the tint behind the highlighted row.
constexpr int menuRowRadius = 5;
// In a menu with nothing to check and no icons, a row's text starts 16 in
// from the menu's edge (its border, margin and row inset, then these 3), as
// in the account menu; a shortcut or a submenu's arrow keeps as far from the
// other side.
constexpr int menuTextInset = 3;
// Gap between a label and its shortcut, and between the text and a submenu arrow.
constexpr int menuShortcutGap = 24;
// Side of the square that holds a submenu's arrow.
constexpr int menuArrowSize = 8;

// Plain means a row that is not a separator, in a menu with no checkable items, not checkable
// itself, and with no icon of its own or in its menu; only such rows take the layout of
// plainMenuItemSize and drawPlainMenuItem.
bool isPlainMenuItem(const QStyleOptionMenuItem *item)
{
    return item->menuItemType != QStyleOptionMenuItem::Separator && !item->menuHasCheckableItems
           && item->checkType == QStyleOptionMenuItem::NotCheckable && item->maxIconWidth == 0 && item->icon.isNull();
}

// Scales the existing alpha rather than replacing it, so an already translucent colour gets
// fainter still: alpha 1 at 0.45 gives 0.45, alpha 0.5 gives 0.225.
QColor faded(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// A push button is primary when it is the dialog's default button.
bool isPrimary(const QStyleOption *option)
{
    // A flat default button stays secondary, drawn like any flat button.
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    return button && (button->features & QStyleOptionButton::DefaultButton)
           && !(button->features & QStyleOptionButton::Flat);
}

// Outlines of unchecked boxes and idle fields: the border role is too faint
// to find a control by, the muted ink at this strength is not.
QColor controlEdge(const QStyleOption *option)
{
    // Focus wins over hover: a focused field gets the full accent, otherwise hover raises the
    // muted edge from 0.45 to 0.7 alpha.
    if (option->state & QStyle::State_HasFocus)
        return Theme::accent();
    return faded(Theme::muted(), (option->state & QStyle::State_MouseOver) ? 0.7 : 0.45);
}

// An empty check box or radio button stands alone, without a field's label
// row around it: its edge is drawn strong enough to find (3:1 on the window).
QColor indicatorEdge(const QStyleOption *option)
{
    // The same order as controlEdge, but stronger: muted at 0.8 alpha, fully opaque under the
    // pointer.
    if (option->state & QStyle::State_HasFocus)
        return Theme::accent();
    return faded(Theme::muted(), (option->state & QStyle::State_MouseOver) ? 1.0 : 0.8);
}

} // namespace

// Metrics, hints and drawing not handled below go to this Fusion base, which QProxyStyle takes
// ownership of.
ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("theme"));
}

// A fresh palette, so nothing of the platform's survives. Colours set without a group apply to
// every group, and afterwards the disabled group's texts are replaced with faded muted ink and its
// highlight with muted.
QPalette ThemeStyle::themePalette()
{
    QPalette palette;
    const QColor white(Qt::white);
    palette.setColor(QPalette::Window, Theme::background());
    palette.setColor(QPalette::WindowText, Theme::ink());
    palette.setColor(QPalette::Base, Theme::surface());
    palette.setColor(QPalette::AlternateBase, Theme::mutedBackground());
    palette.setColor(QPalette::Text, Theme::ink());
    palette.setColor(QPalette::Button, Theme::surface());
    palette.setColor(QPalette::ButtonText, Theme::ink());
    palette.setColor(QPalette::BrightText, white);
    palette.setColor(QPalette::Light, Theme::surface());
    palette.setColor(QPalette::Midlight, Theme::mutedBackground());
    palette.setColor(QPalette::Mid, Theme::border());
    palette.setColor(QPalette::Dark, Theme::muted());
    palette.setColor(QPalette::Shadow, Theme::ink());
    palette.setColor(QPalette::Highlight, Theme::accent());
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::Link, Theme::accent());
    palette.setColor(QPalette::PlaceholderText, Theme::muted());
    // Tooltips in the bar's dark chrome, so they read apart from the window.
    palette.setColor(QPalette::ToolTipBase, Theme::bar());
    palette.setColor(QPalette::ToolTipText, Theme::barInk());
    // Disabled text of every kind reads as muted at 0.8 alpha; the palette's other disabled
    // colours stay as set above.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faded(Theme::muted(), 0.8));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, Theme::muted());
    return palette;
}

// standardPalette and polish hand out the same freshly built palette; polish throws away whatever
// palette it was given.
QPalette ThemeStyle::standardPalette() const { return themePalette(); }

void ThemeStyle::polish(QPalette &palette) { palette = themePalette(); }

void ThemeStyle::polish(QApplication *application)
{
    // Fusion's own application polish runs first, then the tooltip palette is replaced.
    QProxyStyle::polish(application);
    // Tooltips keep a palette of their own, taken from the platform otherwise.
    QToolTip::setPalette(themePalette());
}

// Metrics not listed here come from Fusion; the menu panel width of 1 matches the one-pixel border
// PE_FrameMenu draws, and the menu margins are part of the 16-pixel text offset the menu constants
// add up to.
int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return scrollBarExtent;
    case PM_ScrollBarSliderMin: return sliderMinLength;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: return indicatorSize;
    case PM_ToolTipLabelFrameWidth: return 6;
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical: return 0;
    // A one-pixel panel, the border that PE_FrameMenu strokes.
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin: return menuMargin;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    switch (hint) {
    // Fully opaque, so the tooltip's bar-coloured panel is solid.
    case SH_ToolTipLabel_Opacity: return 255;
    // Dialog button boxes show text without icons.
    case SH_DialogButtonBox_ButtonsHaveIcons: return 0;
    // Scroll bars offer no context menu.
    case SH_ScrollBar_ContextMenu: return 0;
    // A click in the track moves the slider there, as the theme's lists expect.
    case SH_ScrollBar_LeftClickAbsolutePosition: return 1;
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

// Starts from Fusion's size and for most contents only grows it; separators and plain menu rows
// instead get a size computed here outright.
QSize ThemeStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                   const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
    case CT_PushButton:
        // The title 12 in from either side.
        result.setWidth(qMax(result.width(), size.width() + 24));
        // At least controlHeight, the same floor the spin and combo boxes get.
        result.setHeight(qMax(result.height(), controlHeight));
        break;
    case CT_SpinBox: // the date field
        result.setHeight(qMax(result.height(), controlHeight));
        break;
    case CT_MenuItem:
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                // The one-pixel line with the menu margin above and below: 9 pixels in all.
                result.setHeight(2 * menuMargin + 1);
            } else if (isPlainMenuItem(item)) {
                // The whole size comes from plainMenuItemSize, replacing Fusion's.
                result = plainMenuItemSize(item, size);
            } else {
                result.setHeight(qMax(result.height(), menuRowHeight));
                // Other rows are widened by the inset drawMenuItem takes off each side before
                // Fusion draws them.
                result.setWidth(result.width() + 2 * menuRowInset);
            }
        }
        break;
    case CT_ComboBox:
        // Room for the text inset and the chevron box of subControlRect.
        result.setHeight(qMax(result.height(), controlHeight));
        // The content width plus the leading inset, the chevron column and 4 more: 100 pixels of
        // text need at least 135.
        result.setWidth(qMax(result.width(), size.width() + editInset + arrowBox + 4));
        break;
    default: break;
    }
    return result;
}

QRect ThemeStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    // A framed field's text keeps clear of its rounded edge.
    if (element == SE_LineEditContents) {
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        // Only framed fields, the ones PE_PanelLineEdit draws with a rounded edge, are narrowed;
        // frameless ones keep Fusion's rect.
        if (frame && frame->lineWidth > 0)
            rect.adjust(4, 0, -4, 0);
    }
    return rect;
}

QRect ThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                 const QWidget *widget) const
{
    // Scroll bars here have no arrow buttons: the track is the whole rect, and the add-line and
    // sub-line rects stay empty.
    if (control == CC_ScrollBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            const bool horizontal = bar->orientation == Qt::Horizontal;
            const QRect whole = bar->rect;
            const int length = horizontal ? whole.width() : whole.height();
            const int range = bar->maximum - bar->minimum;
            // With an empty or reversed range the slider fills the whole bar.
            int sliderLength = length;
            if (range > 0) {
                const qint64 page = qMax(1, bar->pageStep);
                // The slider takes the visible share of the length, computed in 64 bits: 300
                // pixels with range 900 and page 100 give 300 * 100 / 1000 = 30. It is then held
                // to at least sliderMinLength, or the whole length if that is shorter, and at most
                // the length.
                sliderLength = int(qint64(length) * page / (range + page));
                sliderLength = qBound(qMin(sliderMinLength, length), sliderLength, length);
            }
            // The slider's offset within the free length, reversed when upsideDown is set.
            const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                      length - sliderLength, bar->upsideDown);
            auto span = [&](int from, int to) {
                return horizontal ? QRect(whole.x() + from, whole.y(), to - from, whole.height())
                                  : QRect(whole.x(), whole.y() + from, whole.width(), to - from);
            };
            QRect rect;
            switch (subControl) {
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine: break;
            case SC_ScrollBarGroove: rect = whole; break;
            case SC_ScrollBarSlider: rect = span(start, start + sliderLength); break;
            case SC_ScrollBarSubPage: rect = span(0, start); break;
            case SC_ScrollBarAddPage: rect = span(start + sliderLength, length); break;
            default: break;
            }
            // visualRect mirrors the result for right-to-left layouts.
            return visualRect(bar->direction, whole, rect);
        }
    }
    if (control == CC_ComboBox && subControl == SC_ComboBoxArrow) {
        const QRect whole = option->rect;
        // The last arrowBox pixels of the box, moved to the left edge in right-to-left layouts.
        return visualRect(option->direction, whole,
                          QRect(whole.right() - arrowBox + 1, whole.y(), arrowBox, whole.height()));
    }
    if (control == CC_ComboBox && subControl == SC_ComboBoxEditField) {
        const QRect whole = option->rect;
        // Between the leading inset and the arrow box, and one pixel in from the top and the
        // bottom.
        return visualRect(option->direction, whole,
                          QRect(whole.x() + editInset, whole.y() + 1, whole.width() - editInset - arrowBox, whole.height() - 2));
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case PE_PanelButtonCommand: {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        const bool flat = button && (button->features & QStyleOptionButton::Flat);
        // Checked counts as pressed, so a toggle button that is on shows the pressed fill.
        const bool down = option->state & (State_Sunken | State_On);
        const bool hover = enabled && (option->state & State_MouseOver);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A disabled button is the same drawing at 0.55 opacity; restore sets the opacity back.
        if (!enabled)
            painter->setOpacity(0.55);
        // The default button: an accent fill that darkens a little on hover and more when pressed,
        // with no outline.
        if (isPrimary(option)) {
            const QColor fill = down ? Theme::accent().darker(118) : hover ? Theme::accent().darker(108) : Theme::accent();
            Painting::fillAndStroke(*painter, option->rect, controlRadius, Painting::all, fill, Qt::transparent);
        } else if (flat) {
            // A flat button draws nothing at rest; a tint appears only on hover or while pressed.
            if (hover || down)
                Painting::fillAndStroke(*painter, option->rect, controlRadius, Painting::all,
                                        down ? Theme::border() : Theme::mutedBackground(), Qt::transparent);
        } else {
            // Any other button: surface at rest, tints on hover and press, and a muted outline
            // that strengthens on hover.
            const QColor fill = down ? Theme::border() : hover ? Theme::mutedBackground() : Theme::surface();
            Painting::fillAndStroke(*painter, option->rect, controlRadius, Painting::all, fill,
                                    faded(Theme::muted(), hover ? 0.45 : 0.3));
        }
        // The ring of the button the keyboard has reached, drawn with the
        // panel: the accent at the edge, or white inside an accent fill.
        if (enabled && (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
            // Only focus reached by the keyboard draws a ring; focus from a mouse click draws
            // none.
            painter->setBrush(Qt::NoBrush);
            const QRectF edge = QRectF(option->rect);
            if (isPrimary(option)) {
                painter->setPen(QPen(Qt::white, 1.5));
                // Inset by 2.25 with a 1.5 pen so the white ring sits inside the accent fill, its
                // radius reduced by 2 to follow the corner.
                painter->drawRoundedRect(edge.adjusted(2.25, 2.25, -2.25, -2.25), controlRadius - 2, controlRadius - 2);
            } else {
                painter->setPen(QPen(Theme::accent(), 2));
                painter->drawRoundedRect(edge.adjusted(1, 1, -1, -1), controlRadius - 1, controlRadius - 1);
            }
        }
        painter->restore();
        return;
    }
    case PE_FrameButtonBevel:
    // Fusion's bevel and default-button frame are skipped, since PE_PanelButtonCommand already
    // gives both kinds of button their look.
    case PE_FrameDefaultButton: return;
    case PE_FrameFocusRect:
        // A push button's ring is drawn with its panel; other controls keep Fusion's.
        if (widget && widget->inherits("QPushButton"))
            return;
        break;
    case PE_PanelLineEdit: {
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A framed field gets the rounded panel with an edge that thickens to 1.5 on focus; a
        // frameless one is only filled with Base.
        if (frame && frame->lineWidth > 0) {
            Painting::fillAndStroke(*painter, option->rect, controlRadius, Painting::all,
                                    option->palette.color(QPalette::Base),
                                    enabled ? controlEdge(option) : Theme::border(),
                                    (option->state & State_HasFocus) ? 1.5 : 1);
        } else {
            painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
        }
        painter->restore();
        return;
    }
    case PE_FrameLineEdit: return; // drawn with the panel
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck: {
        // Whole pixels: the edge, drawn inside, lands on one pixel row.
        const QRectF box = QRect(option->rect.topLeft(), QSize(indicatorSize, indicatorSize))
                               .translated(0, (option->rect.height() - indicatorSize) / 2);
        // A partly checked box counts as on: the accent box with a white dash in place of the
        // check mark.
        const bool on = option->state & (State_On | State_NoChange);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            painter->setOpacity(0.55);
        if (on) {
            Painting::fillAndStroke(*painter, box, 4, Painting::all, Theme::accent(), Qt::transparent);
            if (option->state & State_NoChange) {
                painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
                painter->drawLine(QPointF(box.left() + 4, box.center().y()), QPointF(box.right() - 4, box.center().y()));
            } else {
                Icons::paint(*painter, QStringLiteral("checkmark"), Qt::white, box.adjusted(2, 2, -2, -2));
            }
        } else {
            Painting::fillAndStroke(*painter, box, 4, Painting::all, Theme::surface(), indicatorEdge(option));
        }
        painter->restore();
        return;
    }
    case PE_IndicatorRadioButton: {
        // The same 16-pixel square as the check box, at the option's leading edge and centred
        // vertically; integer division keeps it on whole pixels.
        const QRectF box = QRect(option->rect.topLeft(), QSize(indicatorSize, indicatorSize))
                               .translated(0, (option->rect.height() - indicatorSize) / 2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            painter->setOpacity(0.55);
        const bool on = option->state & State_On;
        Painting::capsuleFillAndStroke(*painter, box, on ? Theme::accent() : Theme::surface(),
                                       on ? QColor(Qt::transparent) : indicatorEdge(option));
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::white);
            // A white dot of radius 3 marks the chosen button.
            painter->drawEllipse(box.center(), 3, 3);
        }
        painter->restore();
        return;
    }
    case PE_PanelTipLabel:
        // The palette's ToolTipBase, which themePalette sets to the bar colour.
        painter->fillRect(option->rect, option->palette.brush(QPalette::ToolTipBase));
        return;
    case PE_PanelMenu:
        // The surface role, whatever the menu widget's palette says.
        painter->fillRect(option->rect, Theme::surface());
        return;
    case PE_FrameMenu:
        painter->save();
        painter->setPen(QPen(Theme::border(), 1));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset puts the one-pixel pen on whole pixels inside the rect.
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    default: break;
    }
    // Everything not returned above, including the focus rects of controls other than push
    // buttons, is drawn by Fusion.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    // Menu items are drawn by drawMenuItem, and primary button labels by Fusion with white ink;
    // any other control goes straight to Fusion.
    if (element == CE_MenuItem) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            drawMenuItem(item, painter, widget);
            return;
        }
    }
    if (element == CE_PushButtonLabel && isPrimary(option)) {
        // White on the accent, whatever ink the button's palette names.
        QStyleOptionButton label = *qstyleoption_cast<const QStyleOptionButton *>(option);
        // isPrimary has already confirmed the cast; the ink is changed on a copy, so the caller's
        // option keeps its palette.
        label.palette.setColor(QPalette::ButtonText, Qt::white);
        QProxyStyle::drawControl(element, &label, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    // Scroll bars and combo boxes are drawn here in full, with nothing from Fusion.
    if (control == CC_ScrollBar) {
        drawScrollBar(option, painter);
        return;
    }
    // Editable boxes too: the date field draws itself as one, its text box on top.
    if (control == CC_ComboBox) {
        drawComboBox(option, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void ThemeStyle::drawMenuItem(const QStyleOptionMenuItem *item, QPainter *painter, const QWidget *widget) const
{
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        const QRect &r = item->rect;
        // A one-pixel line in the border colour across the row less the inset on each side, at the
        // row's vertical centre.
        painter->fillRect(QRect(r.left() + menuRowInset, r.center().y(), r.width() - 2 * menuRowInset, 1), Theme::border());
        return;
    }
    // A disabled row never lights up, even when the keyboard selection rests on it.
    const bool lit = (item->state & State_Selected) && (item->state & State_Enabled);
    if (lit) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(Painting::roundedRect(QRectF(item->rect), menuRowRadius), Theme::mutedBackground());
        painter->restore();
    }
    // Fusion lays out the check, text, shortcut and arrow; it draws them in
    // ink on the tint instead of its own highlight, 8 in from the row's sides.
    QStyleOptionMenuItem row = *item;
    // Clearing Selected stops Fusion from painting its own highlight over the tint. The text roles
    // become ink in the active and inactive groups and muted when disabled, so every row reads the
    // same whether lit or not.
    row.state &= ~State_Selected;
    row.rect.adjust(menuRowInset, 0, -menuRowInset, 0);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        row.palette.setColor(QPalette::Active, role, Theme::ink());
        row.palette.setColor(QPalette::Inactive, role, Theme::ink());
        row.palette.setColor(QPalette::Disabled, role, Theme::muted());
    }
    // Window becomes the surface, the colour PE_PanelMenu fills the menu with.
    row.palette.setColor(QPalette::Window, Theme::surface());
    if (isPlainMenuItem(item))
        drawPlainMenuItem(&row, painter, widget);
    else
        QProxyStyle::drawControl(CE_MenuItem, &row, painter, widget);
}

// The label plus the row and text insets on both sides, plus a gap for a shortcut, and a gap and
// the arrow for a submenu: a 100-pixel label with a shortcut needs 100 + 22 + 24 = 146.
QSize ThemeStyle::plainMenuItemSize(const QStyleOptionMenuItem *item, const QSize &text)
{
    // QMenu hands over the label's width with room for a shortcut after a tab.
    int width = text.width() + 2 * (menuRowInset + menuTextInset);
    if (item->text.contains(QLatin1Char('\t')))
        width += menuShortcutGap;
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        width += menuShortcutGap + menuArrowSize;
    return {width, qMax(text.height(), menuRowHeight)};
}

void ThemeStyle::drawPlainMenuItem(const QStyleOptionMenuItem *row, QPainter *painter, const QWidget *widget) const
{
    const bool enabled = row->state & State_Enabled;
    const QRect inner = row->rect.adjusted(menuTextInset, 0, -menuTextInset, 0);
    // Text before the first tab is the label; everything after it is the shortcut.
    const QString label = row->text.section(QLatin1Char('\t'), 0, 0);
    const QString shortcut = row->text.section(QLatin1Char('\t'), 1);
    int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    // Mnemonic underlines follow the style hint, asked through the proxy so that any style
    // wrapping this one decides.
    flags |= proxy()->styleHint(SH_UnderlineShortcut, row, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    painter->save();
    painter->setFont(row->font);
    QRect textRect = inner;
    if (row->menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow = *row;
        // An 8-pixel square flush with the inner right edge and centred vertically.
        arrow.rect = QRect(inner.right() - menuArrowSize + 1, inner.center().y() - menuArrowSize / 2, menuArrowSize,
                           menuArrowSize);
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
        // The label and shortcut area ends one gap short of the arrow.
        textRect.setRight(arrow.rect.left() - menuShortcutGap);
    }
    if (!shortcut.isEmpty()) {
        proxy()->drawItemText(painter, textRect, flags | Qt::AlignRight, row->palette, enabled, shortcut,
                              QPalette::Text);
        // The label's area ends one gap before the shortcut's measured width.
        textRect.setRight(textRect.right() - row->fontMetrics.horizontalAdvance(shortcut) - menuShortcutGap);
    }
    proxy()->drawItemText(painter, textRect, flags | Qt::AlignLeft, row->palette, enabled, label, QPalette::Text);
    painter->restore();
}

void ThemeStyle::drawScrollBar(const QStyleOptionComplex *option, QPainter *painter) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    // Nothing is drawn when there is nothing to scroll, not even the track.
    if (!bar || bar->maximum == bar->minimum)
        return;
    // The slider rect comes from subControlRect above, so what is drawn matches the geometry this
    // style reports.
    const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, nullptr);
    // Pressed only counts while the slider itself is the active part; hover applies to the whole
    // bar.
    const bool active = bar->activeSubControls & SC_ScrollBarSlider;
    const bool pressed = active && (bar->state & State_Sunken);
    const bool hover = bar->state & State_MouseOver;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A capsule on a clear track, a little apart from the edge.
    const QRectF shape = QRectF(slider).adjusted(2, 2, -2, -2);
    // Pressed wins over hover, and hover over rest, each a stronger alpha of the muted ink.
    Painting::capsuleFillAndStroke(*painter, shape, faded(Theme::muted(), pressed ? 0.75 : hover ? 0.6 : 0.4),
                                   Qt::transparent);
    painter->restore();
}

void ThemeStyle::drawComboBox(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    const bool enabled = option->state & State_Enabled;
    const bool open = option->state & State_On;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(0.55);
    QStyleOption edge = *option;
    // An open popup shows the focused edge, so the box stays marked while its list is up.
    if (open)
        edge.state |= State_HasFocus;
    // The fill stays the surface: the date field's text box, drawn on top,
    // is filled with it too.
    Painting::fillAndStroke(*painter, option->rect, controlRadius, Painting::all, Theme::surface(), controlEdge(&edge),
                            (edge.state & State_HasFocus) ? 1.5 : 1);
    // A chevron, drawn rather than taken from the icons so its strokes stay
    // whole at this size.
    const QRectF arrow = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
    // The tip sits 2 left of and 2.5 below the arrow box's centre, and the arms rise 4 pixels to
    // each side, making a chevron 8 wide and 4 tall.
    const QPointF tip(arrow.center().x() - 2, arrow.center().y() + 2.5);
    QPainterPath chevron(tip + QPointF(-4, -4));
    chevron.lineTo(tip);
    chevron.lineTo(tip + QPointF(4, -4));
    painter->setPen(QPen(Theme::muted(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(chevron);
    painter->restore();
}
