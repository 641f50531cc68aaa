// The stock controls in the theme's style: scroll bars without arrow
// buttons, rounded buttons, pickers and check boxes in the theme's colours,
// and tooltips that read.
#include "Theme.h"
#include "ThemeStyle.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Contrast ratio of two colours from their relative luminance, with each sRGB channel linearised
// and weighted. The ratio runs from 1 for equal colours to 21 for black on white, where (1 + 0.05)
// / (0 + 0.05) = 21. The thresholds of 4.5 and 3.0 below are the usual minimums for text and for
// other marks.
double contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Within `tolerance` in every channel: antialiased shapes differ by a step.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    // Compares red, green and blue only; alpha is ignored.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A control drawn by the style on the window background, 10 px in from the
// picture's edges.
class Stage
{
public:
    // The host carries the style, palette and font and fills its own background. Pixels around a
    // control therefore show the window background the tests compare against.
    Stage()
    {
        host.setStyle(&style);
        host.setPalette(ThemeStyle::themePalette());
        host.setAutoFillBackground(true);
        host.setFont(Theme::bodyFont());
    }

    template<typename T>
    T *place(T *control, QSize size = {})
    {
        // Reparenting hands the control to the host, which deletes it with itself. An invalid size
        // means the control's size hint. Only the last control placed is remembered for picture.
        control->setParent(&host);
        control->setStyle(&style);
        control->setPalette(ThemeStyle::themePalette());
        control->setFont(Theme::bodyFont());
        control->resize(size.isValid() ? size : control->sizeHint());
        control->move(10, 10);
        control_ = control;
        return control;
    }

    QImage picture()
    {
        // The grab covers only the last placed control plus a 10-pixel margin all round, so a
        // control moved further out is left out of the picture.
        host.resize(control_->width() + 20, control_->height() + 20);
        return host.grab().toImage();
    }
    // The pixel at `at` in the control's own coordinates.
    static QColor at(const QImage &image, QPoint at) { return image.pixelColor(at + QPoint(10, 10)); }

    // The colour in the control's `rect` that stands out most from `fill`.
    static double strongest(const QImage &image, const QRect &rect, const QColor &fill)
    {
        // Starts at 1, the lowest contrast any pair can have, so an empty rect returns 1.
        double best = 1;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                best = std::max(best, contrast(image.pixelColor(x + 10, y + 10), fill));
        return best;
    }

    // Declared before host, so with members destroyed in reverse order, the host and its controls
    // go before the style they draw with.
    ThemeStyle style;
    QWidget host;

private:
    QWidget *control_ = nullptr;
};

TEST(ThemeStyle, ScrollBarsHaveNoArrowButtonsAndTheSliderRunsTheWholeTrack)
{
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        SCOPED_TRACE(orientation == Qt::Vertical ? "vertical" : "horizontal");
        ThemeStyle style;
        QScrollBar bar(orientation);
        bar.setStyle(&style);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        const bool vertical = orientation == Qt::Vertical;
        bar.resize(vertical ? QSize(bar.sizeHint().width(), 200) : QSize(200, bar.sizeHint().height()));
        // The bar is sized to its hint across its length, and that hint must equal the style's
        // scrollBarExtent.
        EXPECT_EQ(vertical ? bar.width() : bar.height(), ThemeStyle::scrollBarExtent);

        // The option is filled by hand from the bar's settings so the style's geometry can be
        // queried without painting.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = orientation;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        auto length = [&](const QRect &r) { return vertical ? r.height() : r.width(); };
        auto start = [&](const QRect &r) { return vertical ? r.top() : r.left(); };
        // Both arrow buttons have empty rects, so the track spans the bar's whole length.
        for (const QStyle::SubControl line : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            EXPECT_TRUE(style.subControlRect(QStyle::CC_ScrollBar, &option, line, &bar).isEmpty());

        // A quarter of the content is shown: the slider is a quarter of the
        // track, and reaches both of its ends.
        for (const int value : {0, 300}) {
            option.sliderPosition = option.sliderValue = value;
            const QRect slider = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
            // A range of 0 to 300 with a page of 100 shows 100 of 400, a quarter. A quarter of the
            // 200-pixel track is 50, and at the maximum the slider starts at 200 − 50 = 150.
            EXPECT_EQ(length(slider), 50);
            EXPECT_EQ(start(slider), value == 0 ? 0 : 150);
            const QPoint first = vertical ? QPoint(5, 0) : QPoint(0, 5);
            const QPoint last = vertical ? QPoint(5, 199) : QPoint(199, 5);
            // Hit-testing the track's first and last pixel checks the same geometry from the input
            // side.
            EXPECT_EQ(style.hitTestComplexControl(QStyle::CC_ScrollBar, &option, value == 0 ? first : last, &bar),
                      QStyle::SC_ScrollBarSlider)
                << "the track's end holds the slider, not an arrow, at " << value;
        }
    }
}

TEST(ThemeStyle, ButtonsAreRoundedInTheThemesColoursAndTheirTextReads)
{
    const struct
    {
        const char *name;
        bool isDefault;
        QColor fill;
    } cases[] = {{"plain", false, Theme::surface()}, {"default", true, Theme::accent()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        auto *button = stage.place(new QPushButton(QStringLiteral("Open Release Page")));
        button->setDefault(c.isDefault);
        button->resize(button->sizeHint());
        EXPECT_EQ(button->height(), ThemeStyle::controlHeight);
        const QImage image = stage.picture();
        EXPECT_TRUE(near(Stage::at(image, {0, 0}), Theme::background())) << "a rounded corner shows what is under it";
        EXPECT_TRUE(near(Stage::at(image, {4, button->height() / 2}), c.fill))
            << Stage::at(image, {4, button->height() / 2}).name().toStdString();
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 24)
            << "the title sits 12 in from either side";
        // The label area is the button inset 8 across and 6 down; at least one pixel in it must
        // reach 4.5:1 against the fill.
        const QRect label = button->rect().adjusted(8, 6, -8, -6);
        EXPECT_GE(Stage::strongest(image, label, c.fill), 4.5) << "the title stands out from its fill";
    }
}

TEST(ThemeStyle, APushButtonReachedByTabShowsARingThatStandsOutFromItsFill)
{
    // The ring's colour where it is drawn, and what it must stand out from.
    const struct
    {
        const char *name;
        bool isDefault;
        // ringAt is in the focused button's coordinates, one or two pixels in from its left edge
        // at a height of 14.
        QPoint ringAt;
        QColor ring, under;
    } cases[] = {{"plain", false, {1, 14}, Theme::accent(), Theme::background()},
                 {"default", true, {2, 14}, Qt::white, Theme::accent()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        auto *first = stage.place(new QPushButton(QStringLiteral("Before")));
        auto *button = stage.place(new QPushButton(QStringLiteral("Done")));
        // Moving the first button out keeps it out of the grab, which is sized to the second
        // button only.
        first->move(200, 10);
        button->setDefault(c.isDefault);
        // Focus and a Tab key press need a shown, active window.
        stage.host.show();
        stage.host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage.host));
        // With the focus on the first button, the second has no focus and so no ring before Tab.
        first->setFocus(Qt::OtherFocusReason);
        const QColor before = Stage::at(stage.picture(), c.ringAt);
        EXPECT_FALSE(near(before, c.ring)) << "a button without the focus draws no ring: " << before.name().toStdString();
        // The second button follows the first in the tab order because it was parented to the host
        // after it.
        QTest::keyClick(first, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        const QColor ring = Stage::at(stage.picture(), c.ringAt);
        // The wide tolerance of 40 allows for sampling a thin, antialiased ring.
        EXPECT_TRUE(near(ring, c.ring, 40)) << ring.name().toStdString();
        EXPECT_GE(contrast(ring, c.under), 3.0) << ring.name().toStdString();
    }
}

TEST(ThemeStyle, CheckBoxesShowTheirStateInTheAccent)
{
    for (const bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "checked" : "unchecked");
        Stage stage;
        auto *box = stage.place(new QCheckBox);
        box->setChecked(checked);
        const QImage image = stage.picture();
        const int middle = box->height() / 2;
        // Inside the box, clear of the tick.
        EXPECT_TRUE(near(Stage::at(image, {3, middle - 4}), checked ? Theme::accent() : Theme::surface()))
            << Stage::at(image, {3, middle - 4}).name().toStdString();
        // Checked, the tick inside the 8×8 square must contrast 3:1 with the accent fill.
        // Unchecked, the box's outline in its two leftmost columns must contrast 3:1 with the
        // window background.
        if (checked)
            EXPECT_GE(Stage::strongest(image, QRect(4, middle - 4, 8, 8), Theme::accent()), 3.0) << "the tick reads";
        else
            EXPECT_GE(Stage::strongest(image, QRect(0, middle - 2, 2, 4), Theme::background()), 3.0)
                << "the empty box can be found";
    }
}

TEST(ThemeStyle, PickersAndTheDateFieldAreRoundedWithAChevronAndKeepTheirTextWhole)
{
    Stage stage;
    auto *picker = stage.place(new QComboBox);
    picker->addItems({QStringLiteral("Doesn't repeat"), QStringLiteral("Every weekday")});
    // AdjustToContents makes the size hint wide enough for the longest item, which the field-width
    // check relies on.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->resize(picker->sizeHint());
    EXPECT_EQ(picker->height(), ThemeStyle::controlHeight);
    // Built by hand from the picker with editable cleared, so the style reports the field and
    // arrow rects of a non-editable combo box.
    QStyleOptionComboBox option;
    option.initFrom(picker);
    option.editable = false;
    option.rect = picker->rect();
    const QRect field = stage.style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
    const QRect arrow = stage.style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, picker);
    EXPECT_GE(field.width(), picker->fontMetrics().horizontalAdvance(QStringLiteral("Doesn't repeat")))
        << "the longest item fits the text box";
    EXPECT_FALSE(field.intersects(arrow));
    QImage image = stage.picture();
    EXPECT_TRUE(near(Stage::at(image, {0, 0}), Theme::background()));
    // The chevron is looked for inside the arrow rect inset 4 across and 6 down, clear of the
    // control's outline.
    EXPECT_GE(Stage::strongest(image, arrow.adjusted(4, 6, -4, -6), Theme::surface()), 3.0) << "the chevron is drawn";

    // The date field gets its own stage, because picture sizes the grab to the last placed
    // control.
    Stage dateStage;
    auto *date = dateStage.place(new QDateEdit(QDate(2026, 3, 5)));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    date->resize(date->sizeHint());
    image = dateStage.picture();
    EXPECT_TRUE(near(Stage::at(image, {0, 0}), Theme::background())) << "the date field draws as a picker";
    EXPECT_EQ(date->height(), ThemeStyle::controlHeight);
    EXPECT_GE(date->width() - 9 - 22, date->fontMetrics().horizontalAdvance(date->text())) << "the date is whole";
}

// A menu (the menu bar's, a row's context menu) looks like the account
// menu: the surface inside a 1 px border, rows of 28 with their text 8 in,
// and the row under the pointer on a rounded tint, its text in ink.
TEST(ThemeStyle, MenusAreDrawnAsTheAccountMenuIs)
{
    ThemeStyle style;
    QMenu menu;
    menu.setStyle(&style);
    menu.setPalette(ThemeStyle::themePalette());
    menu.setFont(Theme::bodyFont());
    QAction *open = menu.addAction(QStringLiteral("Open"));
    QAction *copy = menu.addAction(QStringLiteral("Copy Link"));
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete"))->setEnabled(false);
    menu.popup(QPoint(40, 40));
    menu.setActiveAction(copy);
    // Processing events lets the popup lay out and show its active row before the grab.
    QCoreApplication::processEvents();
    const QImage image = menu.grab().toImage();
    // The grab is in device pixels, so the pixel helper scales logical menu coordinates by the
    // device pixel ratio.
    const qreal scale = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) { return image.pixelColor(int(x * scale), int(y * scale)); };

    // At mid height, column 0 is the 1-pixel border and column 2 is inside it.
    EXPECT_TRUE(near(pixel(0, menu.height() / 2), Theme::border())) << "the border";
    EXPECT_TRUE(near(pixel(2, menu.height() / 2), Theme::surface())) << "the panel inside it";
    for (QAction *action : {open, copy}) {
        const QRect row = menu.actionGeometry(action);
        EXPECT_GE(row.height(), 28) << action->text().toStdString();
    }
    const QRect lit = menu.actionGeometry(copy);
    // Two pixels in from the lit row's left edge is inside the tint, while its top-left corner is
    // cut away by the rounding.
    EXPECT_TRUE(near(pixel(lit.left() + 2, lit.center().y()), Theme::mutedBackground())) << "the tint of the lit row";
    EXPECT_FALSE(near(pixel(lit.left(), lit.top()), Theme::mutedBackground())) << "the tint's corners are rounded";
    const QRect idle = menu.actionGeometry(open);
    EXPECT_TRUE(near(pixel(idle.left() + 2, idle.center().y()), Theme::surface())) << "an idle row has no tint";

    // The lit row's text: in ink, 8 in from the row's side or more.
    const QRect text(lit.left(), lit.top() + 4, lit.width() / 2, lit.height() - 8);
    // firstInk is the leftmost column with any pixel above 2:1 against the tint; the outer loop
    // stops once one is found.
    int firstInk = -1;
    QColor darkest = Theme::mutedBackground();
    for (int x = text.left(); x <= text.right() && firstInk < 0; ++x) {
        for (int y = text.top(); y <= text.bottom(); ++y) {
            const QColor c = pixel(x, y);
            if (contrast(c, Theme::mutedBackground()) > 2) {
                firstInk = x;
                break;
            }
        }
    }
    // A separate pass over the left half of the row keeps the pixel that contrasts most with the
    // tint, taken as the text's colour.
    for (int x = text.left(); x <= text.right(); ++x)
        for (int y = text.top(); y <= text.bottom(); ++y)
            if (contrast(pixel(x, y), Theme::mutedBackground()) > contrast(darkest, Theme::mutedBackground()))
                darkest = pixel(x, y);
    ASSERT_GE(firstInk, 0) << "no text in the lit row";
    EXPECT_GE(firstInk - lit.left(), 8);
    EXPECT_TRUE(near(darkest, Theme::ink(), 24)) << "the text is in ink";
    menu.hide();
}

// In a menu where nothing can be checked and no row has an icon, the text of
// every row starts 16 in from the menu's edge, as in the account menu, with no
// empty check column before it; a shortcut and a submenu's arrow stay inside.
TEST(ThemeStyle, MenusWithNothingToCheckHaveNoCheckColumn)
{
    ThemeStyle style;
    QMenu menu;
    menu.setStyle(&style);
    menu.setPalette(ThemeStyle::themePalette());
    menu.setFont(Theme::bodyFont());
    QMenu sub(QStringLiteral("More"));
    sub.addAction(QStringLiteral("Inside"));
    const struct
    {
        const char *what;
        QAction *action;
    } rows[] = {
        {"a plain row", menu.addAction(QStringLiteral("Open"))},
        {"a row with a shortcut", menu.addAction(QStringLiteral("Copy Link"))},
        {"a disabled row", menu.addAction(QStringLiteral("Delete"))},
        {"a submenu", menu.addMenu(&sub)},
    };
    rows[1].action->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    rows[2].action->setEnabled(false);
    menu.popup(QPoint(40, 40));
    QCoreApplication::processEvents();
    const QImage image = menu.grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) { return image.pixelColor(int(x * scale), int(y * scale)); };
    // The first and last columns of a row that differ from the panel.
    const auto inked = [&](const QRect &row) {
        // Scans columns left to right, each over the rows 4 in from top and bottom. The break
        // leaves only the inner loop, so first keeps the first inked column and last ends as the
        // final one. The low 1.3 threshold lets faint marks count as ink.
        int first = -1, last = -1;
        for (int x = row.left(); x <= row.right(); ++x)
            for (int y = row.top() + 4; y <= row.bottom() - 4; ++y)
                if (contrast(pixel(x, y), Theme::surface()) > 1.3) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        return std::make_pair(first, last);
    };
    for (const auto &row : rows) {
        const QRect r = menu.actionGeometry(row.action);
        const auto [first, last] = inked(r);
        ASSERT_GE(first, 0) << row.what << ": nothing drawn";
        // The glyph's own side bearing is a pixel or two.
        EXPECT_GE(first, 16) << row.what;
        // first is in menu coordinates, so 16 to 18 means the text starts 16 in from the menu's
        // edge plus the glyph's side bearing.
        EXPECT_LE(first, 18) << row.what << " starts " << first << " px in";
        EXPECT_LE(last, menu.width() - 16) << row.what << " ends " << menu.width() - last << " px from the edge";
    }
    menu.hide();
}

TEST(ThemeStyle, TooltipsReadInTheBarsColoursOnceTheStyleIsTheApplications)
{
    // QApplication takes ownership of the style. Installing it application-wide is what must give
    // QToolTip the bar's palette.
    QApplication::setStyle(new ThemeStyle);
    const QPalette tips = QToolTip::palette();
    EXPECT_EQ(tips.color(QPalette::ToolTipBase), Theme::bar());
    EXPECT_EQ(tips.color(QPalette::ToolTipText), Theme::barInk());
    EXPECT_GE(contrast(tips.color(QPalette::ToolTipText), tips.color(QPalette::ToolTipBase)), 4.5);
    // 255 asks for fully opaque tooltip labels.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTipLabel_Opacity), 255);
    // Fusion is restored so tests that run afterwards see a stock application style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

} // namespace
