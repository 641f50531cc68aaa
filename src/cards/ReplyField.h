#pragma once

#include <QTextEdit>

// The message card's reply field: plain text that grows from one to four
// lines. Return submits, Shift+Return starts a new line, Escape cancels.
class ReplyField : public QTextEdit
{
    Q_OBJECT

public:
    explicit ReplyField(QWidget *parent = nullptr);

    QString draft() const { return toPlainText(); }
    int visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void submitted();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight();
};
