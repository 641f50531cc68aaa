#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class SymbolButton;
class UIState;

// The main window's search box: a magnifying glass, the query field and, while
// there is a query, a button that clears it. It takes the keyboard focus when
// a search focus request arrives while it is on screen; a request made while
// it is hidden is not kept for later.
class SearchField : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto placeholder = "Search tasks… try #tag";

    explicit SearchField(UIState *ui, QWidget *parent = nullptr);

    QString text() const;
    // Shows the text; emits textChanged only when it differs.
    void setText(const QString &text);

    QLineEdit *field() const { return field_; }
    SymbolButton *clearButton() const { return clear_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *glass_;
    QLineEdit *field_;
    SymbolButton *clear_;
};
