// Renders each component and a few painted task rows offscreen and checks
// what a member would see: something drawn, the text in the packed families
// and readable against the card, the chips inside their row, the colours of
// the selected, hovered, overdue and done states.
#include "Card.h"
#include "DueChip.h"
#include "FakeTaskActions.h"
#include "PictureChecks.h"
#include "Greeting.h"
#include "MetaBit.h"
#include "SectionStyle.h"
#include "Segmented.h"
#include "SystemColor.h"
#include "TagChip.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "Theme.h"

#include <QTest>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Renders the widget on the window background and checks that something
// was drawn.
QImage render(QWidget &widget, const QString &name, int width = 0)
{
    // Filling the background with Theme::background() makes every undrawn pixel that exact colour,
    // which the scan below relies on.
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Theme::background());
    widget.setPalette(palette);
    // With a width, the widget is fixed to it and shown before its height is asked. The height
    // comes from heightForWidth, or from the size hint when there is none, and is never below the
    // minimum size hint.
    if (width > 0) {
        widget.setFixedWidth(width);
        widget.show();
        const int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
        widget.setFixedHeight(qMax(height, widget.minimumSizeHint().height()));
    } else {
        widget.adjustSize();
        widget.show();
    }
    const QImage image = widget.grab().toImage();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    // Something was drawn beyond the background.
    const QRgb background = Theme::background().rgb();
    bool drawn = false;
    // The scan stops at the first pixel that differs from the background.
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixel(x, y) != background;
    EXPECT_TRUE(drawn) << name.toStdString();
    return image;
}

MTask sample(const QString &id, const QString &text)
{
    MTask t;
    t.id = id;
    t.text = text;
    return t;
}

TEST(Gallery, Components)
{
    QWidget chips;
    auto *row = new QHBoxLayout(&chips);
    row->addWidget(new TagChip(QStringLiteral("eng")));
    row->addWidget(new TagChip(QStringLiteral("ops"), [] {}));
    row->addWidget(new DueChip(QStringLiteral("2026-03-10"), false));
    row->addWidget(new DueChip(QStringLiteral("2026-03-02"), true));
    row->addWidget(new MetaBit(QStringLiteral("flag"), QStringLiteral("High"), SystemColor::red()));
    row->addWidget(new MetaBit(QStringLiteral("checklist"), QStringLiteral("1/3"), Theme::muted()));
    render(chips, QStringLiteral("chips"));

    // The sections as the painted list draws them: a tab that toggles over
    // its card of tag groups with an open and a done box, a collapsed tab.
    FakeTaskActions actions;
    // The task items point into this shared list. Both tasks are appended before any address is
    // taken, so no later append can move what the pointers see.
    auto records = std::make_shared<QList<MTask>>(QList<MTask>{sample(QStringLiteral("o"), QStringLiteral("Open"))});
    records->append(sample(QStringLiteral("d"), QStringLiteral("Done")));
    (*records)[1].done = true;
    // Builds the common part of a row item: its kind, a unique key, and the group it belongs to.
    const auto part = [](TaskItem::Kind kind, const QString &key, const QString &group) {
        TaskItem item;
        item.kind = kind;
        item.key = key;
        item.group = group;
        return item;
    };
    // The overdue tab can be toggled and stays open, so its heading and task rows below are drawn.
    TaskItem overdue = part(TaskItem::Kind::tab, QStringLiteral("tab:overdue"), QStringLiteral("overdue"));
    overdue.style = SectionStyle{QStringLiteral("alarm"), SystemColor::red(), SystemColor::red()};
    overdue.label = QStringLiteral("Overdue");
    overdue.count = 2;
    overdue.toggles = true;
    TaskItem eng = part(TaskItem::Kind::heading, QStringLiteral("heading:eng"), overdue.group);
    eng.tag = QStringLiteral("eng");
    eng.count = 1;
    TaskItem open = part(TaskItem::Kind::task, QStringLiteral("o"), overdue.group);
    open.task = &records->at(0);
    // The second heading has no tag: it is the group for tasks without one.
    TaskItem none = part(TaskItem::Kind::heading, QStringLiteral("heading:none"), overdue.group);
    none.count = 1;
    TaskItem done = part(TaskItem::Kind::task, QStringLiteral("d"), overdue.group);
    done.task = &records->at(1);
    TaskItem day = part(TaskItem::Kind::tab, QStringLiteral("tab:mon9"), QStringLiteral("mon9"));
    day.style = SectionStyle::completed();
    day.label = QStringLiteral("Mon 9");
    day.count = 5;
    day.toggles = true;
    // The collapsed tab hides its contents, but it is still drawn as a row.
    day.collapsed = true;
    TaskItemModel sectionRows;
    sectionRows.setItems({overdue, eng, open, none, done, day}, records);

    QWidget sections;
    auto *column = new QVBoxLayout(&sections);
    column->setSpacing(0);
    auto *list = new TaskItemView(&actions);
    list->setItemModel(&sectionRows);
    column->addWidget(list);
    column->addSpacing(12);
    auto *plainCard = new Card(12);
    // The greeting is built for a fixed morning time, so its words do not depend on when the test
    // runs.
    auto *greeting = new QLabel(Greeting::greeting(QStringLiteral("Ada"), QDateTime(QDate(2026, 3, 10), QTime(9, 0))));
    greeting->setTextFormat(Qt::PlainText);
    greeting->setFont(Theme::displayFont(26));
    plainCard->setContent(greeting);
    column->addWidget(plainCard);
    render(sections, QStringLiteral("sections"), 420);
    // The display font resolves to the expected packed family, not a system fallback.
    EXPECT_EQ(QFontInfo(greeting->font()).family(), "Fraunces");
    // The list is given the height of its rows: none is cut off.
    for (int r = 0; r < sectionRows.rowCount(); ++r)
        EXPECT_TRUE(list->viewport()->rect().contains(list->itemRect(r))) << r;

    QWidget segmented;
    auto *segs = new QVBoxLayout(&segmented);
    // The third option has no icon, so a segment is drawn both with and without one.
    auto *normal = new Segmented({{QStringLiteral("date"), QStringLiteral("By date"), QStringLiteral("calendar")},
                                  {QStringLiteral("tag"), QStringLiteral("By tag"), QStringLiteral("number")},
                                  {QStringLiteral("done"), QStringLiteral("Completed"), std::nullopt}});
    normal->setSelection(QStringLiteral("tag"));
    // The large control uses integer keys. Selecting 1 picks "Mine".
    auto *large = new Segmented({{1, QStringLiteral("Mine"), std::nullopt}, {2, QStringLiteral("All"), std::nullopt}}, true);
    large->setSelection(1);
    segs->addWidget(normal, 0, Qt::AlignLeft);
    segs->addWidget(large, 0, Qt::AlignLeft);
    render(segmented, QStringLiteral("segmented"));
}

TEST(Gallery, TaskRows)
{
    FakeTaskActions actions;
    // The long title and the many fields give this row enough chips to wrap at the rendered width.
    MTask full = sample(QStringLiteral("1"), QStringLiteral("Ship the quarterly deck to the board, with the revenue "
                                                            "bridge and the hiring plan"));
    full.dueDate = QStringLiteral("2026-03-09");
    full.priority = QStringLiteral("high");
    full.effort = QStringLiteral("half");
    full.subtasks = {{QStringLiteral("a"), QStringLiteral("Draft"), true}, {QStringLiteral("b"), QStringLiteral("Review"), false}};
    full.description = QStringLiteral("Board wants the bridge first");
    full.repeatRule = QStringLiteral("weekly");
    full.link = MTask::Link{{}, QStringLiteral("kr"), {}, QStringLiteral("Grow ARR to 2M")};
    full.tags = {QStringLiteral("eng"), QStringLiteral("board"), QStringLiteral("q1")};
    MTask today = sample(QStringLiteral("2"), QStringLiteral("Reply to <Ada> & the team"));
    today.todayDate = QStringLiteral("2026-03-10");
    today.tags = {QStringLiteral("ops")};
    MTask done = sample(QStringLiteral("3"), QStringLiteral("Book the offsite"));
    done.done = true;
    MTask plain = sample(QStringLiteral("4"), QStringLiteral("Water the plants"));

    // The model is parented to the view, so deleting the view at the end also frees its model. A
    // no-op open handler is set.
    auto rowsOf = [&](bool compact) {
        auto *view = new TaskItemView(&actions);
        view->setCompact(compact);
        view->onOpen = [](const MTask &) {};
        auto *model = new TaskItemModel(view);
        view->setItemModel(model);
        return view;
    };
    TaskItemView *list = rowsOf(false);
    list->itemModel()->setTasks({full, today, done, plain});
    list->setSelectedKey(QStringLiteral("4"));
    QImage image = render(*list, QStringLiteral("task-rows"), 520);
    const QColor surface = Theme::background();
    // Cuts a row out of the full render by its item rectangle, so the geometry rectangles, which
    // are relative to the row, index into it directly.
    auto rowImage = [&](const QImage &from, const QString &key) { return from.copy(list->itemRect(key)); };
    // The painter's geometry is computed for the row's actual width, the same width the render
    // used.
    auto geometry = [&](const QString &key) -> const TaskRowPainter::Geometry & {
        return list->taskPainter(key)->geometry(list->itemRect(key).width());
    };
    // Each row's title readable, and every chip inside its row.
    for (const QString &key : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}) {
        const TaskRowPainter::Geometry &g = geometry(key);
        const QImage row = rowImage(image, key);
        const QRect title = g.title.toRect().translated(0, key == QLatin1String("1") ? 0 : 1);
        // The strongest ink inside the title area must reach 4.5:1 against the card.
        EXPECT_GE(PictureChecks::contrast(PictureChecks::inkIn(row, title, surface), surface), 4.5) << key.toStdString();
        for (const QRectF &item : g.itemRects)
            EXPECT_TRUE(QRectF(row.rect()).contains(item)) << key.toStdString();
        EXPECT_TRUE(QRectF(row.rect()).contains(g.title)) << key.toStdString();
    }
    // The full task's chips wrap onto more than one line at this width.
    const TaskRowPainter::Geometry &wide = geometry(QStringLiteral("1"));
    // The last chip's top is below the first chip's top, so the chips take more than one line.
    EXPECT_GT(wide.itemRects.last().top(), wide.itemRects.first().top());
    // Overdue: its due chip's text is red.
    const QColor due = PictureChecks::inkIn(rowImage(image, QStringLiteral("1")), wide.itemRects.first().toRect(), surface);
    EXPECT_GT(due.redF() - due.blueF(), 0.3) << "red";
    // Done: the title in the muted colour, no hover buttons.
    const TaskRowPainter::Geometry &finished = geometry(QStringLiteral("3"));
    const QColor doneInk = PictureChecks::inkIn(rowImage(image, QStringLiteral("3")), finished.title.toRect().translated(0, 1), surface);
    // The done title's ink is nearer the muted colour than the normal ink colour.
    EXPECT_LT(PictureChecks::contrast(doneInk, Theme::muted()), PictureChecks::contrast(doneInk, Theme::ink()));
    // A done row has no sun button.
    EXPECT_TRUE(finished.sun.isEmpty());
    // Selected: the accent's tint under the row; the others on the card.
    const QImage selected = rowImage(image, QStringLiteral("4"));
    // This pixel is 80 from the right edge and 4 from the bottom. It is tinted in the selected row
    // and is plain card in row 2.
    EXPECT_NE(selected.pixel(selected.width() - 80, selected.height() - 4), surface.rgb());
    const QImage other = rowImage(image, QStringLiteral("2"));
    EXPECT_EQ(other.pixel(other.width() - 80, other.height() - 4), surface.rgb());

    // Hovered: the trash shows; before, its place is empty.
    const QRect trash = geometry(QStringLiteral("4")).trash.toRect().translated(0, 1);
    // Before hovering, inkIn finds no pixel contrasting with the trash area's corner. It hands
    // back that corner colour, which proves the area is uniform and so empty.
    EXPECT_EQ(PictureChecks::inkIn(selected, trash, selected.pixelColor(trash.topLeft())).rgb(), selected.pixel(trash.topLeft()));
    // Moving the mouse to the centre of row 4 hovers it, and the render after that shows the hover
    // buttons.
    QTest::mouseMove(list->viewport(), list->itemRect(QStringLiteral("4")).center());
    image = render(*list, QStringLiteral("task-rows-hover"), 520);
    const QImage hovered = rowImage(image, QStringLiteral("4"));
    // Once hovered, something in the trash area stands at least 2:1 from its corner colour.
    EXPECT_GE(PictureChecks::contrast(PictureChecks::inkIn(hovered, trash, hovered.pixelColor(trash.topLeft())), hovered.pixelColor(trash.topLeft())),
              2.0);

    TaskItemView *compact = rowsOf(true);
    compact->itemModel()->setTasks({full, today});
    render(*compact, QStringLiteral("task-rows-compact"), 340);
    // The geometry here is taken at the view's own width.
    const TaskRowPainter::Geometry &small = compact->taskPainter(QStringLiteral("1"))->geometry(compact->width());
    EXPECT_TRUE(small.trash.isEmpty()) << "compact rows offer no trash";
    // In compact rows, the long title lays out in at most two lines at its given width.
    EXPECT_LE(compact->taskPainter(QStringLiteral("1"))->title().layout(int(small.title.width())).lines.size(), 2);

    EXPECT_EQ(QFontInfo(TaskRowPainter::titleFont(false)).family(), "Inter");
    EXPECT_EQ(QFontInfo(Theme::interFont(11)).family(), "Inter");
    // The views have no parent, so the test deletes them itself. Each takes its model with it.
    delete list;
    delete compact;
}

} // namespace
