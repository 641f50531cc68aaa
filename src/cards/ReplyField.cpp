/*
 * A plain-text editor whose fixed height follows its document. Each document size change calls
 * fitHeight, which takes the height from sizeHint, refreshes the layouts above and keeps the
 * cursor in view. The height counts laid-out lines, from one up to four. Key handling turns Return
 * into submitted, Shift+Return into a new line and Escape into cancelled.
 */
#include "ReplyField.h"

#include "CardText.h"
#include "LayoutChain.h"
#include "Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>

#include <cmath>

namespace {
constexpr int maxLines = 4;
constexpr int padX = 8;
constexpr int padY = 5;
} // namespace

ReplyField::ReplyField(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    // Tab moves focus instead of inserting a tab character.
    setTabChangesFocus(true);
    setFont(CardText::font(12.5));
    setPlaceholderText(tr("Reply to the agent…"));
    // With no scroll bars, text past four lines scrolls only as ensureCursorVisible follows the
    // cursor.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // The document margin is zero, so the padding comes only from the viewport margins below.
    document()->setDocumentMargin(0);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(padX, padY, padX, padY);
    setStyleSheet(QStringLiteral("ReplyField { background: %1; border: 1px solid %2; border-radius: 6px; }")
                      .arg(Theme::surface().name(), Theme::border().name()));
    // A fixed vertical policy, so the height changes only through fitHeight.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ReplyField::fitHeight);
    fitHeight();
}

int ReplyField::visibleLines() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    return qBound(1, lines, maxLines);
}

QSize ReplyField::sizeHint() const
{
    // The laid-out document's own line height, so no line is cut.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    const qreal documentHeight = document()->size().height();
    // For example, a 90-pixel document of six lines gives 15 per line. That is capped at four
    // lines, so 60, plus 10 of padding, plus twice the frame width.
    const qreal lineHeight = lines > 0 && documentHeight > 0 ? documentHeight / lines : QFontMetricsF(font()).lineSpacing();
    const int height = int(std::ceil(lineHeight * qBound(1, lines, maxLines))) + 2 * padY + 2 * frameWidth();
    // 160 is only the hint's width; the Expanding policy lets layouts widen it.
    return {160, height};
}

void ReplyField::fitHeight()
{
    setFixedHeight(sizeHint().height());
    LayoutChain::refresh(this);
    ensureCursorVisible();
}

void ReplyField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift+Return inserts a block directly, so it never reaches the submit check.
    if (enter && event->modifiers() & Qt::ShiftModifier) {
        textCursor().insertBlock();
        return;
    }
    // Submits only when no modifier other than the keypad's is held. Ctrl+Return and the like fall
    // through to QTextEdit.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        Q_EMIT submitted();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape only signals; the draft text is left in place.
        Q_EMIT cancelled();
        return;
    }
    QTextEdit::keyPressEvent(event);
}
