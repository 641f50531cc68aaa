// What an empty list shows for each view and for a search.
#include "EmptyState.h"
#include "Pictures.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using View = MainWindow::ListView;

// One EmptyState is reused across the cases, so each setState must fully replace the previous
// symbol and texts. A search shows the magnifying glass in every view. The subtitle is checked
// against texts() for the same pair.
TEST(EmptyStateTest, ASearchWinsOverTheView)
{
    const struct
    {
        View view;
        bool searching;
        const char *symbol;
        const char *title;
    } cases[] = {
        {View::dates, false, "sparkles", "Nothing on the list"},
        {View::tags, false, "sparkles", "Nothing on the list"},
        {View::completed, false, "party.popper", "Nothing finished yet"},
        {View::completed, true, "magnifyingglass", "Nothing matches"},
        {View::dates, true, "magnifyingglass", "Nothing matches"},
    };
    EmptyState state;
    for (const auto &c : cases) {
        state.setState(c.view, c.searching);
        EXPECT_EQ(state.shown().symbol, c.symbol) << c.title;
        EXPECT_EQ(state.titleLabel()->text(), c.title);
        EXPECT_EQ(state.subtitleLabel()->text(), EmptyState::texts(c.view, c.searching).subtitle);
    }
    // The completed view's subtitle is also pinned to its literal wording.
    state.setState(View::completed, false);
    EXPECT_EQ(state.subtitleLabel()->text(), "Finished tasks from the last six weeks show up here.");
}

// Three states are stacked with no spacing in a 560-wide column and rendered by picture. Each
// one's title and subtitle are then checked with expectReadable against the theme background.
TEST(EmptyStateTest, Pictures)
{
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    layout->setSpacing(0);
    QList<EmptyState *> states;
    // These cover the dates view, the completed view and a search in the tags view.
    for (const auto &[view, searching] : {std::pair{View::dates, false}, {View::completed, false}, {View::tags, true}}) {
        auto *state = new EmptyState;
        state->setState(view, searching);
        layout->addWidget(state);
        states.append(state);
    }
    const QImage image = picture(column, QStringLiteral("empty-states"), 560);
    for (EmptyState *state : std::as_const(states)) {
        const std::string title = state->shown().title.toStdString();
        expectReadable(image, column, *state->titleLabel(), Theme::background(), title.c_str());
        expectReadable(image, column, *state->subtitleLabel(), Theme::background(), title.c_str());
        // The hint wraps inside the column rather than running past it.
        EXPECT_LE(state->subtitleLabel()->sizeHint().width(), 560) << title;
    }
}
