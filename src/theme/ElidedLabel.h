#pragma once

#include <QLabel>

// One line of plain text that gives way when its row is short: it asks for
// the room of its whole text (up to `maximumWidth`) and shows as much as it
// gets, cut with an ellipsis; the whole text stays its tooltip and
// accessible name. text() is what is shown.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return fullText_; }
    // The widest the label asks to be; 0 for no limit.
    void setWidestWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    int wholeWidth() const;

    QString fullText_;
    int widest_ = 0;
};
