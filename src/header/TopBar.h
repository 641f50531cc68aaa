#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AccountMenu;
class AuthService;
class BarEntry;
class ElidedLabel;
class FaviconLoader;
class OrgStore;
class TaskStore;

// The dark strip across the top of the main window: the brand mark, the
// links into the web app with "Tasks" as the current page and its due-today
// count (overdue plus today, never a zero), the selected org's name and the
// account menu. It follows the org and task stores live.
class TopBar : public QWidget
{
    Q_OBJECT

public:
    struct Link
    {
        QString title;
        QString symbol;
        std::optional<QString> path; // none: the current page
    };
    static const QList<Link> &links();

    using Opener = std::function<void(const QUrl &url)>;

    // web: the web app's base URL (scheme and host).
    TopBar(AuthService *auth, OrgStore *orgs, TaskStore *tasks, FaviconLoader *favicons, QUrl web,
           QWidget *parent = nullptr);

    AccountMenu *accountMenu() const { return m_account; }
    // The entry titled `title`.
    BarEntry *entry(const QString &title) const;
    // How links are opened; the desktop's browser unless replaced.
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    QString orgName() const;

    // base + path with exactly one slash between; none unless the result is
    // an absolute http or https URL.
    static std::optional<QUrl> linkUrl(const QUrl &base, const QString &path);

    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OrgStore *m_orgs;
    TaskStore *m_tasks;
    QUrl m_web;
    Opener m_opener;
    QList<BarEntry *> m_entries;
    ElidedLabel *m_orgName;
    AccountMenu *m_account;
};
