#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QAbstractItemView;
class RowKey;
class QWidget;
class TaskItemModel;

// The painted rows of a task list that the keyboard stops at, and the
// widgets shown over rows. Tab walks through the add rows and the tabs that
// collapse: a stand-in (RowKey) placed over the row takes the focus, draws
// its ring, and Space or Return on it presses the row. A row's widget (an
// add row's open field) is kept with the row's key while the row exists, and
// placed over it after every layout.
class KeyedRows : public QObject
{
public:
    explicit KeyedRows(QAbstractItemView *view);

    void setModel(const TaskItemModel *model) { model_ = model; }
    // From the list: how a row's widget is placed over it and let go, where
    // its stand-in goes and what it is called, and what pressing it does.
    std::function<void(QWidget *widget, int row)> placeWidget;
    std::function<void(QWidget *widget)> dropWidget;
    std::function<QRect(int row)> keyRect;
    std::function<QString(int row)> keyName;
    std::function<void(const QString &key)> onPress;

    // The row holding the keyboard focus, if any; the add row among them.
    std::optional<QString> keyedRow() const;
    std::optional<QString> keyedAddRow() const;
    // The row the keyboard stops at after (or before) `row`, or -1; a row
    // whose field is open is passed, the field taking the focus itself.
    int nextStop(int row, bool next) const;
    // Moves the keyboard to a row: its stand-in takes the focus.
    void key(const QString &rowKey, Qt::FocusReason reason);

    // A widget kept over a row (its parent: the view's viewport); null
    // removes it.
    void setWidget(const QString &rowKey, QWidget *widget);
    QWidget *widget(const QString &rowKey) const { return widgets_.value(rowKey); }
    bool widgetShown(const QString &rowKey) const;
    // Places the widgets and the stand-in over their rows, dropping those
    // whose rows went.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeKey();

    QAbstractItemView *view_;
    const TaskItemModel *model_ = nullptr;
    RowKey *key_;
    QString keyed_;
    QHash<QString, QPointer<QWidget>> widgets_;
};
