#include "CheckInCard.h"

#include "CardText.h"
#include "CheckInRow.h"
#include "Clock.h"
#include "DateISO.h"
#include "HandButton.h"
#include "KeyboardReach.h"
#include "KeyedList.h"
#include "LayoutChain.h"
#include "Motion.h"
#include "OKRStore.h"
#include "Presence.h"
#include "TabOrder.h"
#include "Theme.h"

#include <QEvent>

#include <functional>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int maxListHeight = 300;
constexpr int rowInset = 6;

// As tall as its rows up to the limit; beyond it, the rows scroll. The
// height is summed from the rows themselves, whose own layouts are current
// even before the list's layout has caught up with a change. While the rows
// fit there is no scroll bar at all: one shown by the viewport's own sums
// (which go by the rows' least heights) would narrow the rows, rewrap them
// and cut the last one.
class CappedScrollArea : public QScrollArea
{
public:
    CappedScrollArea(std::function<int(int)> contentHeight, QWidget *parent)
        : QScrollArea(parent), contentHeight_(std::move(contentHeight))
    {
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return qMin(contentHeight_(width), maxListHeight); }
    // At its width once placed; before, a fresh widget's width is none it
    // is shown at, and the rows would be laid out there for nothing.
    QSize sizeHint() const override { return {0, heightForWidth(testAttribute(Qt::WA_Resized) ? width() : 380)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

    // Measures the rows at its width: a hidden area's width is not the one
    // it is shown at, so it is refitted when shown.
    void refit()
    {
        if (!isVisible())
            return;
        const bool scrolls = contentHeight_(width() > 0 ? width() : sizeHint().width()) > maxListHeight;
        setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        refit();
        QScrollArea::resizeEvent(event);
    }
    void showEvent(QShowEvent *event) override
    {
        refit();
        QScrollArea::showEvent(event);
    }

private:
    std::function<int(int)> contentHeight_;
};

} // namespace

CheckInCard::CheckInCard(OKRStore *okrs, QWidget *parent) : QWidget(parent), okrs_(okrs)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 14, 2);
    header->setSpacing(6);
    QFont headerFont = CardText::font(10, QFont::DemiBold);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    header_ = CardText::label(QString(), headerFont, Theme::accent(), false, this);
    count_ = CardText::label(QString(), CardText::font(10), Theme::muted(), false, this);
    header->addWidget(header_);
    header->addStretch(1);
    header->addWidget(count_);
    column->addLayout(header);

    scroll_ = new CappedScrollArea([this](int width) { return rowsHeight(width); }, this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    scroll_->setSizePolicy(policy);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop: Tab reaches the dots inside, and the area scrolls to them.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    auto *innerBox = new QVBoxLayout(inner);
    innerBox->setContentsMargins(rowInset, 0, rowInset, 0);
    innerBox->setSpacing(0);
    list_ = new KeyedList(
        [this](const QString &id) -> QWidget * {
            KeyResult keyResult;
            for (const KeyResult &kr : okrs_->keyResults()) {
                if (kr.id == id)
                    keyResult = kr;
            }
            const auto it = okrs_->checkins().constFind(id);
            auto *row = new CheckInRow(okrs_, keyResult,
                                       it != okrs_->checkins().constEnd() ? std::optional(*it) : std::nullopt);
            connect(row, &CheckInRow::stateChanged, this, [this, row] { rowsChanged(row); });
            return row;
        },
        inner);
    list_->setDividers(true);
    innerBox->addWidget(list_);
    innerBox->addStretch(1);
    scroll_->setWidget(inner);
    inner->setAutoFillBackground(false);
    column->addWidget(scroll_);

    toggle_ = new HandButton(this);
    auto *toggleContent = new QWidget(toggle_);
    auto *toggleBox = new QHBoxLayout(toggleContent);
    toggleBox->setContentsMargins(2, 1, 2, 1);
    toggleLabel_ = CardText::label(QString(), CardText::font(11), Theme::muted(), false, toggleContent);
    toggleBox->addWidget(toggleLabel_);
    toggle_->setContent(toggleContent);
    toggle_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    KeyboardReach::enable(toggle_, 4);
    connect(toggle_, &QAbstractButton::clicked, this, &CheckInCard::toggleShowAll);
    auto *toggleRow = new QHBoxLayout;
    toggleRow->setContentsMargins(12, 4, 12, 0);
    toggleRow->addWidget(toggle_);
    toggleRow->addStretch(1);
    column->addLayout(toggleRow);

    connect(list_, &KeyedList::widgetsAdded, this, &CheckInCard::orderTabs);
    connect(okrs_, &OKRStore::keyResultsChanged, this, &CheckInCard::refresh);
    connect(okrs_, &OKRStore::checkinsChanged, this, &CheckInCard::refresh);
    connect(okrs_, &OKRStore::loadedChanged, this, &CheckInCard::refresh);
    refresh();
}

void CheckInCard::toggleShowAll()
{
    showAll_ = !showAll_;
    refresh();
}

QList<KeyResult> CheckInCard::mine() const
{
    QList<KeyResult> result;
    for (const KeyResult &kr : okrs_->keyResults()) {
        if (kr.ownerId == okrs_->uid())
            result.append(kr);
    }
    return result;
}

QList<KeyResult> CheckInCard::shown() const
{
    const QList<KeyResult> own = mine();
    return showAll_ || own.isEmpty() ? okrs_->keyResults() : own;
}

int CheckInCard::doneCount() const
{
    int done = 0;
    for (const KeyResult &kr : shown())
        done += okrs_->checkins().contains(kr.id) ? 1 : 0;
    return done;
}

std::optional<QString> CheckInCard::weekId() const
{
    const DateISO::Quarter quarter = DateISO::currentQuarter();
    return DateISO::currentWeekId(quarter.year, quarter.quarter, Clock::now());
}

QString CheckInCard::headerText() const { return tr("CHECK IN · %1").arg(weekId().value_or(QString())); }

QString CheckInCard::countText() const { return QStringLiteral("%1/%2").arg(doneCount()).arg(shown().size()); }

QString CheckInCard::toggleText() const { return toggle_->isVisibleTo(this) ? toggleLabel_->text() : QString(); }

CheckInRow *CheckInCard::row(const QString &keyResultId) const
{
    return static_cast<CheckInRow *>(list_->widget(keyResultId));
}

QList<CheckInRow *> CheckInCard::rows() const
{
    QList<CheckInRow *> result;
    for (QWidget *w : list_->widgets())
        result.append(static_cast<CheckInRow *>(w));
    return result;
}

bool CheckInCard::event(QEvent *event)
{
    // Built before it is placed, the card has its rows already: placed, it
    // only shows, or stays hidden, as its last refresh found.
    if (event->type() == QEvent::ParentChange)
        Presence::apply(this, property("mirvon-present").toBool());
    return QWidget::event(event);
}

void CheckInCard::refresh()
{
    const bool present = okrs_->loaded() && !okrs_->keyResults().isEmpty() && weekId().has_value();
    Presence::apply(this, present);
    if (!present)
        return;
    header_->setText(headerText());
    count_->setText(countText());

    const QList<KeyResult> listed = shown();
    QStringList keys;
    for (const KeyResult &kr : listed)
        keys.append(kr.id);
    list_->setKeys(keys);
    for (const KeyResult &kr : listed) {
        CheckInRow *r = row(kr.id);
        r->setKeyResult(kr);
        const auto it = okrs_->checkins().constFind(kr.id);
        r->setExisting(it != okrs_->checkins().constEnd() ? std::optional(*it) : std::nullopt);
    }

    const qsizetype own = mine().size();
    const qsizetype all = okrs_->keyResults().size();
    const bool toggles = own >= 1 && own < all;
    toggle_->setVisible(toggles);
    if (toggles) {
        const QString text = showAll_ ? tr("Just mine") : tr("More KRs (%1)").arg(all - own);
        toggleLabel_->setText(text);
        LayoutChain::refresh(toggleLabel_);
        toggle_->setAccessibleName(text);
    }
    orderTabs();
    rowsChanged(nullptr);
}

void CheckInCard::orderTabs()
{
    // Rows are made after the toggle below them, and as key results come
    // and go: Tab reads them top down, then the toggle.
    const QList<CheckInRow *> listed = rows();
    QList<QWidget *> parts(listed.begin(), listed.end());
    parts.append(toggle_);
    TabOrder::follow(this, parts);
}

int CheckInCard::rowsHeight(int width) const
{
    int height = 0;
    for (CheckInRow *r : rows())
        height += r->heightForWidth(qMax(1, width - 2 * rowInset));
    return height;
}

void CheckInCard::rowsChanged(CheckInRow *row)
{
    // The rows sit inside the scroll area, out of the card's layout: both
    // chains are told.
    LayoutChain::refresh(row ? static_cast<QWidget *>(row) : list_);
    static_cast<CappedScrollArea *>(scroll_)->refit();
    LayoutChain::refresh(scroll_);
}
