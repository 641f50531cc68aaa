#pragma once

#include "MirvonDraft.h"

#include <QWidget>

#include <functional>
#include <optional>

class QTextBrowser;
class QTextDocument;

// The stand-up draft in full, as inline styled text (bold, italic,
// strikethrough, code and http/https links; line breaks as typed; never
// markup, images or blocks), or the notice that it has not been written
// yet; below it the week's check-in card, across the full width.
class MirvonPopover : public QWidget
{
    Q_OBJECT

public:
    static constexpr int popoverWidth = 360;
    static constexpr int maxTextHeight = 320;
    static inline const QString notWrittenNotice =
        QStringLiteral("Mirvon hasn't written today's draft yet. It lands each morning.");

    using Opener = std::function<void(const QUrl &url)>;

    // checkInCard: shown below the draft, owned from then on (may be null).
    MirvonPopover(const std::optional<MirvonDraft> &draft, QWidget *checkInCard, QWidget *parent = nullptr);

    // The draft's text, or null when there is no draft.
    QTextBrowser *text() const { return m_text; }
    // How links are opened; the desktop's browser unless replaced.
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Fills the document with the markdown read as inline markup.
    static void fillDocument(QTextDocument &document, const QString &markdown);

private:
    QTextBrowser *m_text = nullptr;
    Opener m_opener;
};
