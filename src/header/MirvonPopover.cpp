/*
 * Builds the draft popover: a header, then either the draft in a read-only text browser or a plain
 * notice, a divider, and the optional check-in card. fillDocument() turns MirvonLine's inline runs
 * into formatted text. Clicked links pass the same web-link check again before they reach the
 * replaceable opener.
 */
#include "MirvonPopover.h"

#include "Divider.h"
#include "Icons.h"
#include "MirvonLine.h"
#include "PlainText.h"
#include "Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr int padding = 14;

// Only absolute http or https URLs with a host count; any other link is shown as styled text and
// cannot be opened.
bool isWebLink(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        && !url.host().isEmpty();
}

} // namespace

void MirvonPopover::fillDocument(QTextDocument &document, const QString &markdown)
{
    // Clearing first lets a document be refilled without keeping earlier text.
    document.clear();
    document.setDefaultFont(Theme::interFont(13));
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    // Adds 3 pixels between lines; blocks opened by line breaks take this format from the cursor.
    block.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    // Text is inserted as text: nothing in it is read as HTML, and no image
    // or block can come from it.
    for (const MirvonLine::Run &run : MirvonLine::parseInline(markdown).runs) {
        QTextCharFormat format;
        format.setForeground(Theme::ink());
        if (run.bold)
            format.setFontWeight(QFont::Bold);
        format.setFontItalic(run.italic);
        format.setFontStrikeOut(run.strikethrough);
        if (run.code) {
            format.setFontFamilies({QStringLiteral("monospace")});
            format.setBackground(Theme::mutedBackground());
        }
        // A link that fails the web check keeps the run's other styling but gets no anchor, so it
        // is never clickable.
        if (run.link && isWebLink(*run.link)) {
            format.setAnchor(true);
            format.setAnchorHref(run.link->toString(QUrl::FullyEncoded));
            format.setForeground(Theme::accent());
            format.setFontUnderline(true);
        }
        QString chunk = run.text;
        // insertText turns each line feed into a new block; a carriage return before it would
        // otherwise stay in the text.
        chunk.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        cursor.insertText(chunk, format);
    }
}

MirvonPopover::MirvonPopover(const std::optional<MirvonDraft> &draft, QWidget *checkInCard, QWidget *parent)
    : QWidget(parent), m_opener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setFixedWidth(popoverWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::surface());
    setPalette(palette);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(padding, padding, padding, 0);
    column->setSpacing(8);
    outer->addLayout(column);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto *sparkles = new QLabel;
    sparkles->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), Theme::accent(), 14, 2.0));
    header->addWidget(sparkles);
    header->addWidget(PlainText::label(QStringLiteral("Standup draft"), Theme::interFont(13, QFont::DemiBold), Theme::ink()));
    header->addStretch();
    column->addLayout(header);

    if (draft) {
        m_text = new QTextBrowser;
        m_text->setObjectName(QStringLiteral("draftText"));
        // Navigation stays off, so a click only emits anchorClicked, which is handled below.
        m_text->setOpenLinks(false);
        m_text->setOpenExternalLinks(false);
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->viewport()->setAutoFillBackground(false);
        m_text->setAccessibleName(QStringLiteral("Standup draft"));
        fillDocument(*m_text->document(), draft->markdown);
        // Laid out at the inner width (360 - 2 * 14 = 332) to measure its height; 2 pixels of
        // slack are added, and past 320 the browser scrolls.
        const int width = popoverWidth - 2 * padding;
        m_text->document()->setTextWidth(width);
        const int height = qCeil(m_text->document()->size().height()) + 2;
        m_text->setFixedSize(width, qMin(height, maxTextHeight));
        connect(m_text, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
            // Checked again here, so only web links ever reach the opener.
            if (isWebLink(url))
                m_opener(url);
        });
        column->addWidget(m_text);
    } else {
        QLabel *notice = PlainText::label(notWrittenNotice, Theme::interFont(13), Theme::muted());
        notice->setObjectName(QStringLiteral("notice"));
        notice->setWordWrap(true);
        column->addWidget(notice);
    }

    // Below the divider the space adds up to the padding: 4 plus 10 without a card, or 4 above the
    // card and 14 under it.
    column->addWidget(new Divider(QMargins(0, 4, 0, 0)));
    outer->addSpacing(4);

    // The check-in card spans the popover's full width, above the
    // popover's bottom padding.
    if (checkInCard) {
        // The layout reparents the card to this popover, which then owns it.
        outer->addWidget(checkInCard);
        outer->addSpacing(padding);
    } else {
        outer->addSpacing(padding - 4);
    }
}
