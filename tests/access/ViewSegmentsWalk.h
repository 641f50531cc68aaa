#pragma once

// The view segments (Dates, By tag, Completed) from the keyboard, as a group
// of radio buttons: Tab and Shift+Tab land on the chosen one, Left and Right
// move the choice, Up and Down leave it alone. The same walk runs at each
// text scale.
#include "MainWindow.h"
#include "MainWindowView.h"
#include "SearchField.h"
#include "Segmented.h"
#include "TaskPage.h"
#include "TypedKeys.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

inline void walkTheViewSegments(MainWindowView &window)
{
    ASSERT_TRUE(activate(&window));
    TaskPage *page = window.taskPage();
    ASSERT_TRUE(page);
    Segmented *views = page->viewControl();
    using View = MainWindow::ListView;
    const auto chosen = [&] { return static_cast<QWidget *>(views->segment(views->selectedIndex())); };
    const auto focusName = [] {
        QWidget *w = QApplication::focusWidget();
        const auto *button = qobject_cast<QAbstractButton *>(w);
        return w ? (QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + (button ? button->text() : w->accessibleName())).toStdString()
                 : std::string("nothing");
    };
    ASSERT_EQ(window.model()->view(), View::dates);

    // Back from the search field onto the chosen segment, the first one.
    page->searchField()->setFocus(Qt::OtherFocusReason);
    type(QStringLiteral("shift+Tab"));
    EXPECT_EQ(QApplication::focusWidget(), chosen()) << "Shift+Tab landed on " << focusName();

    // The arrows along the row move the choice and the focus with it.
    views->segment(0)->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("Right"));
    type(QStringLiteral("Right"));
    EXPECT_EQ(window.model()->view(), View::completed);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(views->segment(2))) << focusName();

    // Up and Down across a row of segments change nothing.
    for (const char *key : {"Down", "Up", "Down"}) {
        type(QString::fromLatin1(key));
        EXPECT_EQ(window.model()->view(), View::completed) << key << " changed the view";
        EXPECT_FALSE(views->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != chosen())
            << key << " moved the focus to another segment: " << focusName();
    }

    // The group is one Tab stop, entered at the chosen segment both ways.
    chosen()->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("Tab"));
    EXPECT_FALSE(views->isAncestorOf(QApplication::focusWidget())) << "Tab stayed in the segments: " << focusName();
    type(QStringLiteral("shift+Tab"));
    EXPECT_EQ(QApplication::focusWidget(), chosen()) << "Shift+Tab landed on " << focusName();
    type(QStringLiteral("shift+Tab"));
    EXPECT_FALSE(views->isAncestorOf(QApplication::focusWidget())) << "Shift+Tab stayed in the segments: " << focusName();
    type(QStringLiteral("Tab"));
    EXPECT_EQ(QApplication::focusWidget(), chosen()) << "Tab landed on " << focusName();

    type(QStringLiteral("Left"));
    EXPECT_EQ(window.model()->view(), View::tags);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(views->segment(1))) << focusName();
}
