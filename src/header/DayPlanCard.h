#pragma once

#include "MirvonDraft.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class AuthService;
class EnterOnAppear;
class HandButton;
class MirvonPopover;
class PopoverWindow;
class QLabel;
class QTimer;

// The day-plan card at the top of the main window's column: the symbol of
// the time of day, a greeting with the member's first name, the open and
// due-today counts, a line that changes once today's stand-up draft exists,
// and a button that opens the draft popover. The clock sits in its top-right
// corner. Hour, greeting and clock come from Clock::now() when it refreshes,
// which it does at every new minute.
class DayPlanCard : public QWidget
{
    Q_OBJECT

public:
    // Makes the check-in card shown at the foot of the draft popover, e.g.
    //   [okrs] { return new CheckInCard(okrs); }
    // from the window that shows the card.
    using CheckInFactory = std::function<QWidget *()>;

    static inline const QString draftLine = QStringLiteral("Mirvon has a line for you.");
    static inline const QString noDraftLine = QStringLiteral("Pick the one that matters. The rest can wait.");
    static inline const QString draftButton = QStringLiteral("Read today's line");
    static inline const QString noDraftButton = QStringLiteral("Plan my day");

    // checkIn may be empty: the popover then ends after the draft.
    DayPlanCard(AuthService *auth, CheckInFactory checkIn, QWidget *parent = nullptr);

    // open: open tasks; planned: due today (today's plus overdue); done:
    // finished today (kept, not shown).
    void setCounts(int open, int planned, int done);
    void setDraft(const std::optional<MirvonDraft> &draft);
    // Takes the hour, the greeting and the clock afresh.
    void refresh();

    void toggleDraft();
    void closeDraft();
    // The next show fades the card in again, as a card made anew would.
    void enterAgain();
    bool isDraftOpen() const;
    // The open popover's content; null while closed.
    MirvonPopover *draftPopover() const { return m_popoverContent; }

    QString greetingText() const;
    QString summaryText() const;
    QString lineText() const;
    QString buttonText() const;
    QString symbol() const { return m_symbol; }

    // The first blank-separated word of the display name.
    static std::optional<QString> firstName(const std::optional<QString> &displayName);
    static QString summaryLine(int open, int planned);
    // "sunrise" 5-11, "cup.and.saucer" 12-16, "sunset" 17-21, else "moon.stars".
    static QString greetingSymbol(int hour);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AuthService *m_auth;
    CheckInFactory m_checkIn;
    int m_open = 0;
    int m_planned = 0;
    int m_done = 0;
    std::optional<MirvonDraft> m_draft;
    QString m_symbol;
    QPixmap m_wash;

    QLabel *m_icon;
    QLabel *m_greeting;
    QLabel *m_summary;
    QLabel *m_line;
    HandButton *m_button;
    QLabel *m_buttonText;
    QLabel *m_clock;
    // Made on the first open.
    PopoverWindow *m_popover = nullptr;
    EnterOnAppear *m_enter = nullptr;
    MirvonPopover *m_popoverContent = nullptr;
    QTimer *m_minute = nullptr;
};
