#pragma once

#include "Motion.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// A vertical list whose widgets are kept by key across updates: a key seen
// before keeps its widget (and with it hover, pop and inline state), a new key
// gets a widget from the factory and enters with the transition, a key gone
// leaves with it while its height closes. Optional thin dividers between the
// items.
class KeyedList : public QWidget
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget *(const QString &key)>;

    explicit KeyedList(Factory factory, QWidget *parent = nullptr);
    ~KeyedList() override;

    // Shows one widget per key, in this order; keys are unique.
    void setKeys(const QStringList &keys);
    QStringList keys() const { return keys_; }
    QWidget *widget(const QString &key) const { return widgets_.value(key); }
    QList<QWidget *> widgets() const;

    // The transition made each time an item enters or leaves (rows by default).
    void setTransition(std::function<Motion::Transition()> transition) { transition_ = std::move(transition); }
    void setDividers(bool dividers);
    void setSpacing(int spacing);

Q_SIGNALS:
    void keysChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Puts the layout in the order of the keys (place: a key's widget's index).
    void arrange(const QStringList &keys, const QHash<const QWidget *, qsizetype> &place);

    Factory factory_;
    std::function<Motion::Transition()> transition_;
    QVBoxLayout *box_;
    QStringList keys_;
    QHash<QString, QWidget *> widgets_;
    QSet<const QWidget *> leaving_; // still in the layout while they leave
    bool dividers_ = false;
};
