#include "KeyedList.h"

#include "Theme.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

KeyedList::KeyedList(Factory factory, QWidget *parent)
    : QWidget(parent), factory_(std::move(factory)), transition_(&Motion::rowTransition), box_(new QVBoxLayout(this)),
      more_(new QTimer(this))
{
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
    more_->setSingleShot(true);
    more_->setInterval(0);
    connect(more_, &QTimer::timeout, this, &KeyedList::makeMore);
}

KeyedList::~KeyedList()
{
    // Leaving widgets are children, deleted after the members are gone: they
    // must not reach the set from their destroyed signal then.
    for (const QWidget *leaving : std::as_const(leaving_))
        disconnect(leaving, &QObject::destroyed, this, nullptr);
}

QList<QWidget *> KeyedList::widgets() const
{
    QList<QWidget *> list;
    list.reserve(keys_.size());
    for (const QString &key : keys_)
        if (QWidget *w = widgets_.value(key))
            list.append(w);
    return list;
}

void KeyedList::setDividers(bool dividers)
{
    dividers_ = dividers;
    update();
}

void KeyedList::setSpacing(int spacing) { box_->setSpacing(spacing); }

void KeyedList::setKeys(const QStringList &keys)
{
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    // Leaving widgets stay in the layout until their removal has played.
    for (const QString &key : std::as_const(keys_)) {
        if (wanted.contains(key))
            continue;
        QPointer<QWidget> leaving = widgets_.take(key);
        if (!leaving)
            continue;
        leaving_.insert(leaving);
        connect(leaving, &QObject::destroyed, this, [this, gone = leaving.data()] { leaving_.remove(gone); });
        // Its height closes on the list's spring while it fades, so the rows
        // below move up with it instead of jumping once it is gone.
        const int height = leaving->height();
        // A long list inside it goes at once, in slices: laying thousands
        // of items out again on every frame of the transition would hold
        // up the window.
        for (KeyedList *inner : leaving->findChildren<KeyedList *>())
            if (inner->widgets_.size() > kSlice)
                inner->dismantle({});
        Motion::drive(leaving, Motion::listSpring(), [leaving, height](qreal p) {
            if (leaving)
                leaving->setMaximumHeight(qMax(0, qRound(height * (1 - p))));
        });
        Motion::remove(leaving, transition_(), [leaving] {
            if (leaving)
                deleteInSlices(leaving);
        });
    }
    keys_ = keys;
    scan_ = 0;
    missing_ = 0;
    for (const QString &key : keys)
        missing_ += widgets_.contains(key) ? 0 : 1;
    const QList<QWidget *> entering = make(kSlice);
    arrange();
    showAll(entering);
    if (isVisible())
        for (QWidget *w : entering)
            Motion::insert(w, transition_());
    if (missing_ > 0)
        more_->start();
    else
        more_->stop();
    update();
    Q_EMIT keysChanged();
}

QList<QWidget *> KeyedList::make(int count)
{
    QList<QWidget *> made;
    for (; scan_ < keys_.size() && missing_ > 0 && made.size() < count; ++scan_) {
        QWidget *&w = widgets_[keys_[scan_]];
        if (w)
            continue;
        w = factory_(keys_[scan_]);
        w->setParent(this);
        made.append(w);
        --missing_;
    }
    return made;
}

QList<QWidget *> KeyedList::showAll(const QList<QWidget *> &made)
{
    // Showing a child of a visible widget lays its parent out there and
    // then, over every item: once for all of them is enough.
    // A widget made while the list is not shown is not hidden: it shows
    // with the list. Showing it now would lay it out at a size it is not
    // shown at.
    box_->setEnabled(false);
    for (QWidget *w : made)
        if (w->isHidden())
            w->show();
    box_->setEnabled(true);
    box_->invalidate();
    return made;
}

void KeyedList::dismantle(std::function<void()> done)
{
    more_->stop();
    disconnect(more_, &QTimer::timeout, this, nullptr);
    connect(more_, &QTimer::timeout, this, [this] {
        for (int i = 0; i < kSlice && !doomed_.isEmpty(); ++i)
            delete doomed_.takeLast().data();
        if (!doomed_.isEmpty()) {
            more_->start();
        } else if (dismantled_) {
            std::function<void()> done = std::move(dismantled_);
            done();
        }
    });
    dismantled_ = std::move(done);
    for (QWidget *w : std::as_const(widgets_))
        doomed_.append(w);
    for (const QWidget *w : std::as_const(leaving_))
        doomed_.append(const_cast<QWidget *>(w));
    widgets_.clear();
    keys_.clear();
    scan_ = 0;
    missing_ = 0;
    hide();
    more_->start();
}

void KeyedList::deleteInSlices(QWidget *widget)
{
    widget->hide();
    const QList<KeyedList *> lists = widget->findChildren<KeyedList *>();
    if (lists.isEmpty()) {
        widget->deleteLater();
        return;
    }
    auto waiting = std::make_shared<qsizetype>(lists.size());
    QPointer<QWidget> guarded(widget);
    for (KeyedList *list : lists)
        list->dismantle([waiting, guarded] {
            if (--*waiting == 0 && guarded)
                guarded->deleteLater();
        });
}

void KeyedList::makeMore()
{
    // Made and shown a few at a time until the turn's time is used: a row
    // costs what the style takes to polish it, which varies.
    QElapsedTimer turn;
    turn.start();
    QList<QWidget *> made;
    while (missing_ > 0 && (made.isEmpty() || turn.elapsed() < kSliceMs))
        made += showAll(make(4));
    arrange();
    if (missing_ > 0)
        more_->start();
    update();
    if (!made.isEmpty())
        Q_EMIT widgetsAdded();
}

void KeyedList::arrange()
{
    const QStringList &keys = keys_;
    QHash<const QWidget *, qsizetype> place;
    place.reserve(keys.size());
    for (const QString &key : keys)
        if (const QWidget *w = widgets_.value(key))
            place.insert(w, place.size());
    // The keys' widgets in key order; a leaving widget goes after every kept
    // widget that stood before it, so it leaves from where it was.
    QList<QWidget *> current;
    current.reserve(box_->count());
    QList<std::pair<qsizetype, QWidget *>> leaving; // after how many keys
    qsizetype before = 0;
    for (int i = 0; i < box_->count(); ++i) {
        QWidget *w = box_->itemAt(i)->widget();
        current.append(w);
        if (leaving_.contains(w))
            leaving.append({before, w});
        else
            before = qMax(before, place.value(w, -1) + 1);
    }
    QList<QWidget *> order;
    order.reserve(keys.size() + leaving.size());
    auto next = leaving.cbegin();
    qsizetype k = 0;
    for (const QString &key : keys) {
        QWidget *w = widgets_.value(key);
        if (!w)
            continue;
        for (; next != leaving.cend() && next->first == k; ++next)
            order.append(next->second);
        order.append(w);
        ++k;
    }
    for (; next != leaving.cend(); ++next)
        order.append(next->second);
    if (order == current)
        return;
    // Taken out from the end and put back in order, each item as it was:
    // no search of the layout per widget.
    QHash<const QWidget *, QLayoutItem *> items;
    items.reserve(box_->count());
    while (box_->count() > 0) {
        QLayoutItem *item = box_->takeAt(box_->count() - 1);
        items.insert(item->widget(), item);
    }
    for (QWidget *w : std::as_const(order)) {
        if (QLayoutItem *item = items.value(w))
            box_->addItem(item);
        else
            box_->addWidget(w);
    }
}

void KeyedList::paintEvent(QPaintEvent *)
{
    if (!dividers_)
        return;
    QPainter p(this);
    p.setPen(QPen(Theme::border(), 1));
    const QList<QWidget *> list = widgets();
    for (int i = 0; i + 1 < list.size(); ++i) {
        const int y = list[i]->geometry().bottom();
        p.drawLine(QPointF(0, y + 0.5), QPointF(width(), y + 0.5));
    }
}
