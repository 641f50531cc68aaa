/*
 * Builds a section's folder tab over a card that holds either a keyed list of tag-group views or a
 * flat task-row list, then a divider and an optional add row. setSection fills the list chosen by
 * the section's groupByTag flag and empties the other. It adds or removes the add row as defaults
 * come and go, then applies the collapsed state. Toggles, opens and adds go out through the hooks,
 * each of which may be empty.
 */
#include "SectionView.h"

#include "Divider.h"
#include "KeyedList.h"
#include "Motion.h"
#include "SectionCard.h"
#include "SectionTab.h"
#include "TagGroupView.h"
#include "TaskRowList.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVBoxLayout>

SectionView::SectionView(TaskActions *actions, Hooks hooks, QWidget *parent)
    : QWidget(parent), actions_(actions), hooks_(std::move(hooks))
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    tab_ = new SectionTab(this);
    // The toggle hands back the section last given to setSection, not the one at construction.
    tab_->setOnToggle([this] {
        if (hooks_.toggle)
            hooks_.toggle(section_);
    });
    box->addWidget(tab_, 0, Qt::AlignLeft);

    card_ = new SectionCard(this);
    box->addWidget(card_);
    // The tab sits over the card's top edge.
    tab_->raise();

    groups_ = new KeyedList([this](const QString &) -> QWidget * { return new TagGroupView(actions_); }, card_);
    card_->addRow(groups_);
    rows_ = new TaskRowList(actions_, card_);
    rows_->setDividers(true);
    rows_->setContentsMargins(0, 4, 0, 4);
    card_->addRow(rows_);

    addDivider_ = new Divider({}, card_);
    auto *faint = new QGraphicsOpacityEffect(addDivider_);
    faint->setOpacity(0.6);
    addDivider_->setGraphicsEffect(faint);
    card_->addRow(addDivider_);
    addDivider_->hide();
}

void SectionView::setSection(const MainWindow::Section &section, bool collapsed,
                             const std::optional<InlineAdd::Defaults> &defaults,
                             const std::optional<QString> &selectedId)
{
    section_ = section;
    tab_->setSectionStyle(section.style);
    tab_->setLabel(section.label);
    tab_->setCount(int(section.items.size()));
    tab_->setCollapsed(collapsed);

    const auto open = hooks_.open;
    if (section.groupByTag) {
        // The unused flat list is emptied and hidden, not destroyed, so a later flat section
        // reuses it.
        rows_->setTasks({});
        rows_->hide();
        const QList<MainWindow::TagGroup> groups = MainWindow::groupByTag(section.items);
        QStringList keys;
        for (const MainWindow::TagGroup &group : groups)
            keys.append(group.key);
        // The keys are set first, and the loop below then fills the widget for each key in group
        // order.
        groups_->setKeys(keys);
        for (const MainWindow::TagGroup &group : groups)
            static_cast<TagGroupView *>(groups_->widget(group.key))->setGroup(group, selectedId, open);
        groups_->show();
    } else {
        groups_->setKeys({});
        groups_->hide();
        rows_->setHideTag(section.tag);
        rows_->setOnOpen(open);
        rows_->setSelectedId(selectedId);
        rows_->setTasks(section.items);
        rows_->show();
    }

    defaults_ = defaults;
    // The add row is made when defaults first appear and deleted when they go. Between those calls
    // only its tag is updated, and its callback reads defaults_ when it fires, so it adds with the
    // latest defaults.
    if (defaults && !inline_) {
        inline_ = new InlineAdd(section.tag, [this](const QuickAddParser::Result &typed) {
            if (hooks_.add && defaults_)
                hooks_.add(typed, *defaults_);
        }, card_);
        card_->addRow(inline_);
    } else if (!defaults && inline_) {
        delete inline_;
        inline_ = nullptr;
    }
    if (inline_)
        inline_->setTag(section.tag);
    // The divider above the add row shows only while there is one.
    addDivider_->setVisible(inline_ != nullptr);

    // The first call shows or hides the card at once, without animation. Later calls animate it
    // through setCollapsed.
    if (first_) {
        first_ = false;
        collapsed_ = collapsed;
        card_->setVisible(!collapsed);
    } else {
        setCollapsed(collapsed);
    }
}

void SectionView::setCollapsed(bool collapsed)
{
    // A repeat of the current state starts no animation.
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    if (collapsed) {
        // The card is hidden only when the removal ends, and only if the view still exists and is
        // still collapsed. An expand during the animation is therefore not undone.
        Motion::remove(card_, Motion::cardTransition(), [self = QPointer<SectionView>(this)] {
            if (self && self->collapsed_)
                self->card_->hide();
        });
    } else {
        card_->show();
        Motion::insert(card_, Motion::cardTransition());
    }
}

void SectionView::setSelectedId(const std::optional<QString> &id)
{
    rows_->setSelectedId(id);
    // Both lists get the selection; only the one in use holds rows.
    for (QWidget *w : groups_->widgets())
        static_cast<TagGroupView *>(w)->setSelectedId(id);
}

// Looks in the flat list first, then in each group in order. Returns null when no drawn row has
// the id.
TaskRow *SectionView::row(const QString &taskId) const
{
    if (TaskRow *r = rows_->row(taskId))
        return r;
    for (QWidget *w : groups_->widgets())
        if (TaskRow *r = static_cast<TagGroupView *>(w)->row(taskId))
            return r;
    return nullptr;
}

QStringList SectionView::rowIds() const
{
    // In a grouped section, each group's ids are joined in group order, which is the order the
    // rows are drawn.
    if (!section_.groupByTag)
        return rows_->keys();
    QStringList ids;
    for (QWidget *w : groups_->widgets())
        ids += static_cast<TagGroupView *>(w)->rowIds();
    return ids;
}
