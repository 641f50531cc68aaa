#pragma once

#include "Motion.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// A vertical list whose widgets are kept by key across updates: a key seen
// before keeps its widget (and with it hover, pop and inline state), a new key
// gets a widget from the factory and enters with the transition, a key gone
// leaves with it while its height closes. Optional thin dividers between the
// items. Of many new keys, the first few get their widgets at once and the
// rest a slice per turn of the event loop, in order and without the
// transition, so that a list of thousands never holds up the window;
// widgetsAdded follows each slice.
class KeyedList : public QWidget
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget *(const QString &key)>;

    explicit KeyedList(Factory factory, QWidget *parent = nullptr);
    ~KeyedList() override;

    // Widgets made at once on a change, and deleted in each slice of a
    // dismantling; the later slices of a change make widgets for this long.
    static constexpr int kSlice = 25;
    static constexpr int kSliceMs = 30;

    // Shows one widget per key, in this order; keys are unique.
    void setKeys(const QStringList &keys);
    QStringList keys() const { return keys_; }
    // None for a key whose widget is still to be made.
    QWidget *widget(const QString &key) const { return widgets_.value(key); }
    // The widgets made so far, in key order.
    QList<QWidget *> widgets() const;
    // Every key has its widget.
    bool complete() const { return missing_ == 0; }

    // Deletes the list's widgets a slice per turn, then runs done: a list
    // of thousands deleted at once would hold up the window. The list shows
    // nothing meanwhile.
    void dismantle(std::function<void()> done);
    // Hides the widget and deletes it once every KeyedList inside it has
    // been dismantled.
    static void deleteInSlices(QWidget *widget);

    // The transition made each time an item enters or leaves (rows by default).
    void setTransition(std::function<Motion::Transition()> transition) { transition_ = std::move(transition); }
    void setDividers(bool dividers);
    void setSpacing(int spacing);

Q_SIGNALS:
    void keysChanged();
    // Widgets of keys set earlier were made.
    void widgetsAdded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Makes up to `count` of the missing widgets, in key order.
    QList<QWidget *> make(int count);
    void makeMore();
    QList<QWidget *> showAll(const QList<QWidget *> &made);
    // Puts the layout in the order of the keys.
    void arrange();

    Factory factory_;
    std::function<Motion::Transition()> transition_;
    QVBoxLayout *box_;
    QStringList keys_;
    QHash<QString, QWidget *> widgets_;
    QSet<const QWidget *> leaving_; // still in the layout while they leave
    qsizetype missing_ = 0; // keys without a widget yet
    qsizetype scan_ = 0;    // keys before it all have their widgets
    QTimer *more_;
    QList<QPointer<QWidget>> doomed_; // being dismantled
    std::function<void()> dismantled_;
    bool dividers_ = false;
};
