// Renders each component and a few task rows to PNG files under the build
// folder's gallery/ so they can be looked at, and checks that the text in
// them is set in the packed families, not a fallback.
#include "Card.h"
#include "DueChip.h"
#include "FakeTaskActions.h"
#include "Greeting.h"
#include "MetaBit.h"
#include "SectionCard.h"
#include "SectionStyle.h"
#include "SectionTab.h"
#include "Segmented.h"
#include "SystemColor.h"
#include "TagChip.h"
#include "TagGroupHeading.h"
#include "TaskCheck.h"
#include "TaskRow.h"
#include "TaskRowList.h"
#include "TaskTitle.h"
#include "Theme.h"

#include <QDir>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QString galleryDir()
{
    const QString dir = QStringLiteral(MIRVON_GALLERY_DIR);
    QDir().mkpath(dir);
    return dir;
}

// Saves the widget on the window background and checks the file is there.
void save(QWidget &widget, const QString &name, int width = 0)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Theme::background());
    widget.setPalette(palette);
    if (width > 0) {
        widget.setFixedWidth(width);
        widget.show();
        const int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
        widget.setFixedHeight(qMax(height, widget.minimumSizeHint().height()));
    } else {
        widget.adjustSize();
        widget.show();
    }
    const QString path = galleryDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    QFile::remove(path);
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    // Something was drawn beyond the background.
    const QRgb background = Theme::background().rgb();
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixel(x, y) != background;
    EXPECT_TRUE(drawn) << name.toStdString();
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
    save(chips, QStringLiteral("chips"));

    QWidget sections;
    auto *column = new QVBoxLayout(&sections);
    column->setSpacing(0);
    column->addWidget(new SectionTab(SectionStyle{QStringLiteral("alarm"), SystemColor::red(), SystemColor::red()},
                                     QStringLiteral("Overdue"), 2, false, [] {}),
                      0, Qt::AlignLeft);
    auto *card = new SectionCard;
    card->addRow(new TagGroupHeading(QStringLiteral("eng"), 2));
    card->addRow(new TagGroupHeading(std::nullopt, 0));
    column->addWidget(card);
    column->addSpacing(12);
    column->addWidget(new SectionTab(SectionStyle::completed(), QStringLiteral("Mon 9"), 5, true, [] {}), 0, Qt::AlignLeft);
    column->addSpacing(12);
    auto *plainCard = new Card(12);
    auto *greeting = new QLabel(Greeting::greeting(QStringLiteral("Ada"), QDateTime(QDate(2026, 3, 10), QTime(9, 0))));
    greeting->setTextFormat(Qt::PlainText);
    greeting->setFont(Theme::displayFont(26));
    plainCard->setContent(greeting);
    column->addWidget(plainCard);
    save(sections, QStringLiteral("sections"), 420);
    EXPECT_EQ(QFontInfo(greeting->font()).family(), "Fraunces");

    QWidget segmented;
    auto *segs = new QVBoxLayout(&segmented);
    auto *normal = new Segmented({{QStringLiteral("date"), QStringLiteral("By date"), QStringLiteral("calendar")},
                                  {QStringLiteral("tag"), QStringLiteral("By tag"), QStringLiteral("number")},
                                  {QStringLiteral("done"), QStringLiteral("Completed"), std::nullopt}});
    normal->setSelection(QStringLiteral("tag"));
    auto *large = new Segmented({{1, QStringLiteral("Mine"), std::nullopt}, {2, QStringLiteral("All"), std::nullopt}}, true);
    large->setSelection(1);
    segs->addWidget(normal, 0, Qt::AlignLeft);
    segs->addWidget(large, 0, Qt::AlignLeft);
    save(segmented, QStringLiteral("segmented"));

    QWidget checks;
    auto *boxes = new QHBoxLayout(&checks);
    auto *open = new TaskCheck;
    open->setDone(false);
    auto *done = new TaskCheck;
    done->setDone(true);
    boxes->addWidget(open);
    boxes->addWidget(done);
    save(checks, QStringLiteral("checkbox"));
}

TEST(Gallery, TaskRows)
{
    FakeTaskActions actions;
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

    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setSpacing(0);
    auto *card = new SectionCard;
    auto *list = new TaskRowList(&actions);
    list->setDividers(true);
    list->setSelectedId(QStringLiteral("4"));
    list->setOnOpen([](const MTask &) {});
    list->setTasks({full, today, done, plain});
    card->addRow(list);
    column->addWidget(card);
    save(page, QStringLiteral("task-rows"), 520);
    list->row(QStringLiteral("4"))->setHovering(true);
    save(page, QStringLiteral("task-rows-hover"), 520);

    QWidget popover;
    auto *compactColumn = new QVBoxLayout(&popover);
    auto *compact = new TaskRowList(&actions);
    compact->setCompact(true);
    compact->setTasks({full, today});
    compactColumn->addWidget(compact);
    save(popover, QStringLiteral("task-rows-compact"), 340);

    const TaskRow *row = list->row(QStringLiteral("1"));
    EXPECT_EQ(QFontInfo(row->title()->titleFont()).family(), "Inter");
    EXPECT_EQ(QFontInfo(Theme::interFont(11)).family(), "Inter");
    // Only this case's pictures: the other gallery cases run in processes of their own.
    for (const char *name : {"task-rows", "task-rows-hover", "task-rows-compact"})
        EXPECT_TRUE(QFile::exists(galleryDir() + QStringLiteral("/%1.png").arg(QLatin1String(name)))) << name;
}

} // namespace
