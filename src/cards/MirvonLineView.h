#pragma once

#include "MirvonDraft.h"
#include "MirvonLine.h"

#include <QWidget>

#include <optional>

class DraftStore;
class QLabel;

// The daily line: the first paragraph of today's stand-up draft on a faint
// purple strip, its bold, italic, code and links styled. The draft's text is
// escaped before any markup is added, and only http and https links open,
// through the desktop's opener. Without a draft (or with one whose line is
// empty) the strip is hidden and takes no space. It follows the store.
//
//   layout->addWidget(new MirvonLineView(env.drafts));
class MirvonLineView : public QWidget
{
    Q_OBJECT

public:
    explicit MirvonLineView(DraftStore *drafts, QWidget *parent = nullptr);

    // The line as rich text: each run's text escaped, then styled.
    static QString markup(const MirvonLine::Line &line);
    QLabel *textLabel() const { return text_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showDraft(const std::optional<MirvonDraft> &draft);

    DraftStore *drafts_;
    QLabel *text_;
    bool present_ = false;
};
