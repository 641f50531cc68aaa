#pragma once

#include "KeyResult.h"

#include <QWidget>

class HandButton;
class CheckInRow;
class KeyedList;
class OKRStore;
class QLabel;
class QScrollArea;

// This week's check-in on key results: the header "CHECK IN · W3" with how
// many of the listed key results have a check-in, a short scrolling list of
// rows, and a toggle between the member's own key results and all of them.
// It shows only once the key results are loaded, when there are any and the
// quarter has a current week; otherwise it is hidden and takes no space. It
// has no frame of its own: hosts place it.
//
//   layout->addWidget(new CheckInCard(env.okrs));
class CheckInCard : public QWidget
{
    Q_OBJECT

public:
    explicit CheckInCard(OKRStore *okrs, QWidget *parent = nullptr);

    bool showAll() const { return showAll_; }
    void toggleShowAll();

    // The member's key results (owner equal to the store's member).
    QList<KeyResult> mine() const;
    // What the card lists: mine, or all when showAll is on or mine is empty.
    QList<KeyResult> shown() const;
    // The listed key results with a check-in this week.
    int doneCount() const;
    // The week's id, when the card shows.
    std::optional<QString> weekId() const;

    QString headerText() const;
    QString countText() const;
    // Empty when the toggle is hidden.
    QString toggleText() const;
    HandButton *toggleButton() const { return toggle_; }
    CheckInRow *row(const QString &keyResultId) const;
    QList<CheckInRow *> rows() const;

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    void orderTabs();
    int rowsHeight(int width) const;
    void rowsChanged(CheckInRow *row);

    OKRStore *okrs_;
    bool showAll_ = false;
    QLabel *header_;
    QLabel *count_;
    QScrollArea *scroll_;
    KeyedList *list_;
    HandButton *toggle_;
    QLabel *toggleLabel_;
};
