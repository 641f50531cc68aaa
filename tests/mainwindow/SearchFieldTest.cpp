// The search field: focus on request while it is on screen, the clear
// button, and how it looks.
#include "Pictures.h"
#include "SearchField.h"
#include "SymbolButton.h"
#include "UIState.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds a window holding a plain line edit above a search field. The layout hands both to the
// window, so the window owns them and the raw pointers stay valid for the rig's life.
struct Rig
{
    Rig()
    {
        window.setWindowTitle(QStringLiteral("Mirvon"));
        auto *column = new QVBoxLayout(&window);
        composer = new QLineEdit;
        search = new SearchField(&ui);
        column->addWidget(composer);
        column->addWidget(search);
        window.resize(400, 120);
    }
    // Focus only moves within an active window, so every focus test asserts this first. It returns
    // false if the window does not become active in time.
    bool activate()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // Declared before the window, so it is destroyed after it: members go in reverse order, and
    // the search field built on this state dies with the window.
    UIState ui;
    QWidget window;
    QLineEdit *composer;
    SearchField *search;
};

} // namespace

TEST(SearchFieldTest, TakesTheFocusOnASearchRequestWhileOnScreen)
{
    Rig rig;
    ASSERT_TRUE(rig.activate());
    rig.composer->setFocus();
    rig.ui.requestFocus(UIState::Target::composer);
    EXPECT_TRUE(rig.composer->hasFocus()) << "a composer request is not the field's";
    rig.ui.requestFocus(UIState::Target::search);
    EXPECT_TRUE(rig.search->field()->hasFocus());

    // Asked while hidden, it does not take the focus later when shown.
    rig.composer->setFocus();
    // A request made while the field is hidden is dropped rather than kept for later, as the check
    // after show() confirms.
    rig.search->hide();
    rig.ui.requestFocus(UIState::Target::search);
    rig.search->show();
    EXPECT_TRUE(rig.composer->hasFocus());
    rig.ui.requestFocus(UIState::Target::search);
    EXPECT_TRUE(rig.search->field()->hasFocus()) << "each new request counts";
}

TEST(SearchFieldTest, ClearButtonShowsForAnyTextAndClearsOnlyTheQuery)
{
    Rig rig;
    ASSERT_TRUE(rig.activate());
    QSignalSpy edits(rig.search, &SearchField::textChanged);
    EXPECT_FALSE(rig.search->clearButton()->isVisible());
    rig.composer->setFocus();
    // keyClicks sends the keys straight to the field without moving the focus, so the composer
    // keeps it. That is what lets the clear-button click show that clearing leaves the focus
    // alone.
    QTest::keyClicks(rig.search->field(), QStringLiteral("  "));
    EXPECT_TRUE(rig.search->clearButton()->isVisible()) << "blanks are text too";
    EXPECT_EQ(rig.search->text(), "  ");

    QTest::mouseClick(rig.search->clearButton(), Qt::LeftButton);
    EXPECT_EQ(rig.search->text(), "");
    EXPECT_FALSE(rig.search->clearButton()->isVisible());
    EXPECT_TRUE(rig.composer->hasFocus()) << "clearing leaves the focus where it was";
    ASSERT_FALSE(edits.isEmpty());
    EXPECT_EQ(edits.last().at(0).toString(), "");

    // Setting the text the window already shows says nothing.
    const qsizetype before = edits.size();
    rig.search->setText(QString());
    EXPECT_EQ(edits.size(), before);
}

TEST(SearchFieldTest, Pictures)
{
    UIState ui;
    QWidget row;
    auto *column = new QVBoxLayout(&row);
    column->setSpacing(10);
    auto *empty = new SearchField(&ui);
    auto *filled = new SearchField(&ui);
    // Only the filled field must show its clear button, as the last check requires; the empty one
    // shows the placeholder.
    filled->setText(QStringLiteral("#eng deck"));
    column->addWidget(empty, 0, Qt::AlignRight);
    column->addWidget(filled, 0, Qt::AlignRight);
    empty->setFixedWidth(220);
    filled->setFixedWidth(220);
    const QImage image = picture(row, QStringLiteral("search-field"), 300);
    expectReadable(image, row, *filled->field(), Theme::surface(), "typed text");
    EXPECT_EQ(empty->field()->placeholderText(), QStringLiteral("Search tasks… try #tag"));
    EXPECT_EQ(QFontInfo(filled->field()->font()).family(), "Inter");
    EXPECT_TRUE(filled->clearButton()->isVisible());
}
