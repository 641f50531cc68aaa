#pragma once

#include "InlineAdd.h"
#include "MainWindow.h"

#include <QWidget>

#include <functional>
#include <optional>

class KeyedList;
class SectionCard;
class SectionTab;
class TaskActions;
class TaskRow;
class TaskRowList;
class QVBoxLayout;

// One section of the main window's task list: its folder tab and, unless it
// is collapsed, the card of its rows (grouped by first tag in the date view)
// ending with the add row when the section has defaults. Rows are kept by
// task id, so a delivery from the store reuses them.
class SectionView : public QWidget
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<void(const MainWindow::Section &)> toggle;
        std::function<void(const MTask &)> open;
        std::function<void(const QuickAddParser::Result &, const InlineAdd::Defaults &)> add;
    };

    SectionView(TaskActions *actions, Hooks hooks, QWidget *parent = nullptr);

    void setSection(const MainWindow::Section &section, bool collapsed, const std::optional<InlineAdd::Defaults> &defaults,
                    const std::optional<QString> &selectedId);
    void setSelectedId(const std::optional<QString> &id);

    const MainWindow::Section &section() const { return section_; }
    bool collapsed() const { return collapsed_; }
    SectionTab *tab() const { return tab_; }
    SectionCard *card() const { return card_; }
    // The add row; null when the section has none.
    InlineAdd *inlineAdd() const { return inline_; }
    TaskRow *row(const QString &taskId) const;
    // The ids of the drawn rows, top to bottom.
    QStringList rowIds() const;

private:
    void setCollapsed(bool collapsed);

    TaskActions *actions_;
    Hooks hooks_;
    MainWindow::Section section_;
    bool collapsed_ = false;
    bool first_ = true;
    std::optional<InlineAdd::Defaults> defaults_;
    SectionTab *tab_;
    SectionCard *card_;
    KeyedList *groups_;    // grouped sections
    TaskRowList *rows_;    // the others
    QWidget *addDivider_;
    InlineAdd *inline_ = nullptr;
};
