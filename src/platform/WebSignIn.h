#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A sign-in page shown in the system browser. The page ends by redirecting to
// a custom URL scheme; the desktop starts the app with that URL, the single
// instance layer hands it to the running process, and deliverRedirect() gives
// it to the waiting session. The member may give up by closing the anchor
// window; an unanswered page times out; a page no browser takes ends the
// session at once as OpenFailed.
class WebSignIn : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Redirected, Cancelled, TimedOut, OpenFailed };
    struct Result
    {
        Outcome outcome = Outcome::Cancelled;
        QUrl url; // the redirect, for Redirected
    };
    using Opener = std::function<bool(const QUrl &url)>;

    explicit WebSignIn(QWidget *anchor, QObject *parent = nullptr);
    ~WebSignIn() override;

    // Opens the page and waits for a redirect to callbackScheme. A second
    // open() on the same object ends the first as cancelled.
    QCoro::Task<Result> open(QUrl url, QString callbackScheme, std::chrono::milliseconds timeout);
    // Ends a waiting open() as cancelled.
    void cancel();

    // Hands a redirect URL to the waiting session whose scheme it has. False
    // when no session waits for it.
    static bool deliverRedirect(const QUrl &url);
    // How pages are opened; an empty opener (the default) is the system
    // browser through xdg-open, whose exit status says whether a browser took
    // the page.
    static void setOpener(Opener opener);

Q_SIGNALS:
    void finished(const WebSignIn::Result &result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One open(): its result, once it has one.
    using Attempt = std::shared_ptr<std::optional<Result>>;

    void finish(Outcome outcome, const QUrl &url = {});

    QPointer<QWidget> m_anchor;
    QString m_scheme;
    bool m_waiting = false;
    Attempt m_attempt;
};
