// Text and controls as drawn on their real backgrounds: each case grabs the
// window, finds the part on screen, and measures the ink of its pixels
// against the colour that fills most of it.
#include "ClampedText.h"
#include "MenuBarPopover.h"
#include "MenuBarView.h"
#include "PictureChecks.h"
#include "PopoverScene.h"
#include "SampleWindow.h"
#include "HandButton.h"
#include "Segmented.h"
#include "SignInWindow.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "TaskListView.h"
#include "TaskPage.h"
#include "TaskRowPainter.h"
#include "TestAuth.h"
#include "ThemedApplication.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

// A part of a picture and how much its ink must stand out there: 4.5:1 for
// text, 3:1 for a control's symbol or edge.
struct Part
{
    QImage picture;
    QRect rect;
};

double measured(const Part &part)
{
    const QColor under = PictureChecks::dominantColor(part.picture, part.rect);
    return PictureChecks::contrast(PictureChecks::inkIn(part.picture, part.rect, under), under);
}

QRect inside(const QWidget *widget, const QWidget *root)
{
    return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size());
}

class Contrast : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    ThemedApplication themed;
};

// The main window's list: the row of `key` and the painter's part of it.
struct ListScene
{
    SampleWindow sample;
    TaskItemView *list = nullptr;
    TaskItemModel *model = nullptr;

    ListScene()
    {
        // Tall enough that every row of the sample is on screen, so each is drawn.
        sample.window.resize(1000, 1800);
        sample.window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&sample.window));
        list = sample.window.findChild<TaskListView *>()->itemView();
        model = qobject_cast<TaskItemModel *>(list->model());
    }
    QImage picture() const { return list->viewport()->grab().toImage(); }
    TaskRowPainter::Geometry geometry(const QString &key) const
    {
        list->scrollTo(model->index(model->rowOf(key), 0));
        // The list may glide there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->viewport()->rect().contains(list->itemRect(key)); }))
            << key.toStdString() << " is not scrolled into view";
        return list->taskPainter(key)->geometry(list->itemRect(key).width());
    }
    // The painted meta item of the task: its due chip, or the item reading `text`.
    QRect metaItem(const QString &key, const QString &text) const
    {
        const TaskRowPainter::Geometry g = geometry(key);
        for (qsizetype i = 0; i < g.items.size(); ++i)
            if (text.isEmpty() ? g.items[i].kind == TaskRowPainter::MetaItem::Kind::due : g.items[i].text == text)
                return g.itemRects[i].toAlignedRect().translated(list->itemRect(key).topLeft());
        ADD_FAILURE() << "no meta item " << text.toStdString() << " on " << key.toStdString();
        return {};
    }
    QRect part(const QString &key, QRectF TaskRowPainter::Geometry::*which) const
    {
        const TaskRowPainter::Geometry g = geometry(key);
        return (g.*which).toAlignedRect().translated(list->itemRect(key).topLeft());
    }
    // The label of the section tab `label`, right of its symbol.
    QRect tabLabel(const QString &label) const
    {
        for (int row = 0; row < model->items().size(); ++row) {
            const TaskItem &item = model->item(row);
            if (item.kind == TaskItem::Kind::tab && item.label == label) {
                const QRect tab = list->tabRect(row);
                const int labelX = 12 + 12 + 6; // the tab's padding, symbol and gap
                return QRect(tab.left() + labelX, tab.top(), QFontMetrics(Theme::interFont(13, QFont::Medium)).horizontalAdvance(label), tab.height());
            }
        }
        ADD_FAILURE() << "no tab " << label.toStdString();
        return {};
    }
};

struct Case
{
    const char *name;
    double minimum;
    std::function<Part()> part;
};

void expectReadable(const Case *begin, const Case *end)
{
    for (const Case *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        const Part part = c->part();
        ASSERT_FALSE(part.rect.isEmpty());
        const double ratio = measured(part);
        EXPECT_GE(ratio, c->minimum) << c->name << ": " << ratio;
        // Every figure in the log, passing ones too, for the colour notes.
        std::cout << c->name << ": " << ratio << '\n';
    }
}

TEST_F(Contrast, TintedTextAndRowButtonsInTheListStandOutFromTheList)
{
    ListScene list;
    const auto hovered = [&](QRectF TaskRowPainter::Geometry::*which) {
        // The pointer over the row shows its buttons.
        QTest::mouseMove(list.list->viewport(), list.part(QStringLiteral("c1"), &TaskRowPainter::Geometry::title).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return list.list->hoveredKey() == QStringLiteral("c1"); }));
        return Part{list.picture(), list.part(QStringLiteral("c1"), which)};
    };
    const auto unselected = [&](Segmented *control) {
        const int other = control->selectedIndex() == 0 ? 1 : 0;
        return Part{list.sample.window.grab().toImage(), inside(control->segment(other), &list.sample.window)};
    };
    const Case cases[] = {
        {"overdue tab label on its tint", 4.5, [&] { return Part{list.picture(), list.tabLabel(QStringLiteral("Overdue"))}; }},
        {"overdue due chip", 4.5, [&] { return Part{list.picture(), list.metaItem(QStringLiteral("a2"), QString())}; }},
        {"High priority", 4.5, [&] { return Part{list.picture(), list.metaItem(QStringLiteral("b1"), QStringLiteral("High"))}; }},
        {"unselected view segment", 4.5, [&] { return unselected(list.sample.window.findChild<TaskPage *>()->viewControl()); }},
        {"row's sun button", 3.0, [&] { return hovered(&TaskRowPainter::Geometry::sun); }},
        {"row's delete button", 3.0, [&] { return hovered(&TaskRowPainter::Geometry::trash); }},
    };
    expectReadable(std::begin(cases), std::end(cases));
}

TEST_F(Contrast, ThePopoversPlaceholderAndCheckInLineRead)
{
    PopoverScene scene;
    scene.signIn();
    scene.loadSampleDay();
    MenuBarPopover *popover = scene.popover.get();
    popover->showFor(scene.icon);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // Laid out again once the column has found its height.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->rect().contains(popover->view()->geometry()); }, 5000));
    const Case cases[] = {
        {"quick-add placeholder", 4.5,
         [&] {
             QLineEdit *field = nullptr;
             for (QLineEdit *edit : popover->findChildren<QLineEdit *>())
                 if (edit->placeholderText() == MenuBarView::placeholder)
                     field = edit;
             EXPECT_TRUE(field && field->text().isEmpty());
             if (!field)
                 return Part{};
             // Right of the caret, which is not the placeholder's ink, once
             // the row has come in (it fades in with the column).
             EXPECT_TRUE(QTest::qWaitFor([&] {
                 for (QWidget *w = field; w; w = w->parentWidget())
                     if (w->graphicsEffect())
                         return false;
                 return true;
             }, 5000));
             QRect text = inside(field, popover);
             text.setLeft(text.left() + field->inputMethodQuery(Qt::ImCursorRectangle).toRect().right() + 2);
             return Part{popover->grab().toImage(), text};
         }},
        {"check-in \"At risk\" line", 4.5,
         [&] {
             for (ClampedText *line : popover->findChildren<ClampedText *>()) {
                 if (!line->isVisible() || !line->text().startsWith(QStringLiteral("At risk")))
                     continue;
                 for (QWidget *w = line->parentWidget(); w; w = w->parentWidget())
                     if (auto *area = qobject_cast<QScrollArea *>(w))
                         area->ensureWidgetVisible(line);
                 return Part{popover->grab().toImage(), inside(line, popover)};
             }
             ADD_FAILURE() << "no At risk line in the popover";
             return Part{};
         }},
    };
    expectReadable(std::begin(cases), std::end(cases));
}

TEST_F(Contrast, TheSignInErrorAndPlaceholderRead)
{
    TestAuth auth;
    SignInWindow window(auth.service);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.findChild<QPushButton *>(QStringLiteral("useEmailButton"))->click();
    // The e-mail form fades in: measure it once it is whole.
    QWidget *form = window.findChild<QWidget *>(QStringLiteral("emailField"))->parentWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->graphicsEffect() == nullptr; }));
    auth.service.signOut(QStringLiteral("Your session ended. Sign in again."));
    const auto part = [&](const char *name) {
        QWidget *widget = window.findChild<QWidget *>(QLatin1String(name));
        EXPECT_TRUE(widget && widget->isVisible()) << name;
        // Without the focus, so a field's caret is not taken for its placeholder's ink.
        if (widget)
            widget->clearFocus();
        QApplication::processEvents();
        return Part{window.grab().toImage(), widget ? inside(widget, &window) : QRect()};
    };
    const Case cases[] = {
        {"error", 4.5, [&] { return part("errorBox"); }},
        {"e-mail placeholder", 4.5, [&] { return part("emailField"); }},
    };
    expectReadable(std::begin(cases), std::end(cases));
}

} // namespace
