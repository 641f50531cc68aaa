#pragma once

#include "QuickAddParser.h"

#include <QWidget>

#include <functional>

class HandButton;
class PopOnTrue;
class QLabel;
class QLineEdit;
class UIState;

// The card near the top of the main window where a task line is typed: the
// plus button, the field, a live hint of the day the task lands on, and
// "Add task". A line that parses to no text stays in the field; an accepted
// one empties it and pops the plus button. Takes the focus when a composer
// focus request arrives while it is on screen.
class Composer : public QWidget
{
    Q_OBJECT

public:
    static inline const QString placeholderText = QStringLiteral("Add a task\u2026 try \"ship the deck friday #eng\"");

    using OnAdd = std::function<void(const QuickAddParser::Result &)>;

    Composer(const QString &placeholder, OnAdd onAdd, UIState *ui, QWidget *parent = nullptr);

    // "Today · ↩", the due day's label, or "No date · ↩" for the typed line.
    static QString hint(const QString &text);

    void submit();
    // Empties the field and drops a pending flash, as a new composer is.
    void reset();

    QLineEdit *field() const { return field_; }
    QLabel *hintLabel() const { return hint_; }
    HandButton *plusButton() const { return plus_; }
    HandButton *addButton() const { return add_; }

private:
    void textEdited(const QString &text);

    OnAdd onAdd_;
    HandButton *plus_;
    QLineEdit *field_;
    QLabel *hint_;
    HandButton *add_;
    QLabel *addLabel_;
    PopOnTrue *pop_;
};
