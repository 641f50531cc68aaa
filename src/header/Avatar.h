#pragma once

#include <QWidget>

// The member's initials in a 24-pixel accent circle.
class Avatar : public QWidget
{
    Q_OBJECT

public:
    explicit Avatar(const QString &name, QWidget *parent = nullptr);

    void setName(const QString &name);
    QString initials() const { return m_initials; }

    // The first characters of the first two words (split at spaces only,
    // empty words dropped), upper-cased; "?" when there are none.
    static QString initials(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials;
};
