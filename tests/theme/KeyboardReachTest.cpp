// The ring a button that joins the keyboard's reach shows: only when the
// keyboard moved the focus there, and in a colour that stands out from
// what is under it, the button's accent fill included.
#include "HandButton.h"
#include "KeyboardReach.h"
#include "PictureChecks.h"
#include "Theme.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A button filled edge to edge in one colour.
class Filled : public HandButton
{
public:
    explicit Filled(QColor fill) : fill_(fill) { setFixedSize(80, 28); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), fill_); }

private:
    QColor fill_;
};

TEST(KeyboardReach, TheRingShowsForTheKeyboardAloneAndStandsOutFromTheFill)
{
    const struct
    {
        const char *name;
        KeyboardReach::Fill fill;
        QColor under;
        QPoint ringAt;
    } cases[] = {{"plain", KeyboardReach::Fill::plain, Theme::surface(), {1, 14}},
                 {"accent", KeyboardReach::Fill::accent, Theme::accent(), {2, 14}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *button = new Filled(c.under);
        button->setParent(&window);
        KeyboardReach::enable(button, 6, c.fill);
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        button->setFocus(Qt::MouseFocusReason);
        QColor at = button->grab().toImage().pixelColor(c.ringAt);
        EXPECT_LT(PictureChecks::contrast(at, c.under), 1.1) << "a click shows no ring";
        button->clearFocus();
        button->setFocus(Qt::TabFocusReason);
        at = button->grab().toImage().pixelColor(c.ringAt);
        EXPECT_GE(PictureChecks::contrast(at, c.under), 3.0) << at.name().toStdString();
    }
}

} // namespace
