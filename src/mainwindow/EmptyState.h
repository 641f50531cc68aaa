#pragma once

#include "MainWindow.h"

#include <QWidget>

class QLabel;

// What the task list shows when the list view or the search has no task: a
// symbol, a title and a hint, centred.
class EmptyState : public QWidget
{
    Q_OBJECT

public:
    struct Texts
    {
        QString symbol;
        QString title;
        QString subtitle;
        bool operator==(const Texts &) const = default;
    };
    // A search wins over the list view.
    static Texts texts(MainWindow::ListView view, bool searching);

    explicit EmptyState(QWidget *parent = nullptr);

    void setState(MainWindow::ListView view, bool searching);
    const Texts &shown() const { return shown_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *subtitleLabel() const { return subtitle_; }

private:
    Texts shown_;
    QLabel *symbol_;
    QLabel *title_;
    QLabel *subtitle_;
};
