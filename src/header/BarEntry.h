#pragma once

#include "HandButton.h"

class QLabel;

// One entry of the top bar: a symbol and a title. A link entry is a button
// ("Opens on the web", the pointing hand, reached with Tab); the current
// page's entry is highlighted, takes no clicks and carries a count badge
// when the count is 1 or more.
class BarEntry : public HandButton
{
    Q_OBJECT

public:
    enum class Kind { link, current };

    BarEntry(Kind kind, const QString &symbol, const QString &title, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString title() const { return m_title; }
    void setCount(int count);
    // The badge's text; empty while it is hidden.
    QString badgeText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    QString m_title;
    QLabel *m_badge = nullptr;
};
