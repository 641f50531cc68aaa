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
        leaving->setProperty("mirvon-leaving", true);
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
    int index = 0;
    for (const QString &key : keys) {
        QWidget *w = widgets_.value(key);
        if (!w) {
            w = factory_(key);
            w->setParent(this);
            widgets_.insert(key, w);
            entering.append(w);
        }
        // Step over leaving widgets still in the layout, then put w here.
        while (index < box_->count() && box_->itemAt(index)->widget()
               && box_->itemAt(index)->widget()->property("mirvon-leaving").toBool())
            ++index;
        const int current = box_->indexOf(w);
        if (current != index) {
            if (current >= 0)
                box_->removeWidget(w);
            box_->insertWidget(qMin(index, box_->count()), w);
        }
        ++index;
    }
    keys_ = keys;
    for (QWidget *w : std::as_const(entering)) {
        w->show();
        if (isVisible())
            Motion::insert(w, transition_());
    }
    update();
    Q_EMIT keysChanged();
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
