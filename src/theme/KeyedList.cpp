#include "KeyedList.h"

#include "Theme.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

KeyedList::KeyedList(Factory factory, QWidget *parent)
    : QWidget(parent), factory_(std::move(factory)), transition_(&Motion::rowTransition), box_(new QVBoxLayout(this))
{
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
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
    for (const QString &key : keys_)
        list.append(widgets_.value(key));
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
        Motion::drive(leaving, Motion::listSpring(), [leaving, height](qreal p) {
            if (leaving)
                leaving->setMaximumHeight(qMax(0, qRound(height * (1 - p))));
        });
        Motion::remove(leaving, transition_(), [leaving] {
            if (leaving)
                leaving->deleteLater();
        });
    }
    QList<QWidget *> entering;
    QHash<const QWidget *, qsizetype> place;
    place.reserve(keys.size());
    for (const QString &key : keys) {
        QWidget *&w = widgets_[key];
        if (!w) {
            w = factory_(key);
            w->setParent(this);
            entering.append(w);
        }
        place.insert(w, place.size());
    }
    arrange(keys, place);
    keys_ = keys;
    for (QWidget *w : std::as_const(entering)) {
        w->show();
        if (isVisible())
            Motion::insert(w, transition_());
    }
    update();
    Q_EMIT keysChanged();
}

void KeyedList::arrange(const QStringList &keys, const QHash<const QWidget *, qsizetype> &place)
{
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
    for (qsizetype k = 0; k <= keys.size(); ++k) {
        for (; next != leaving.cend() && next->first == k; ++next)
            order.append(next->second);
        if (k < keys.size())
            order.append(widgets_.value(keys[k]));
    }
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
