/*
 * Builds the bar's row from left to right: brand mark, one BarEntry per links() entry, a stretch,
 * the elided org name and the account menu. Clicking an entry with a path opens linkUrl(web base,
 * path) through the replaceable opener; the entry without a path is drawn as the current page.
 * refresh() rereads the Tasks count and the selected org once at construction and then whenever
 * the org or task store signals.
 */
#include "TopBar.h"

#include "AccountMenu.h"
#include "BarEntry.h"
#include "BrandMark.h"
#include "ElidedLabel.h"
#include "OrgStore.h"
#include "PlainText.h"
#include "TaskStore.h"
#include "Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr int orgNameWidth = 220;
}

const QList<TopBar::Link> &TopBar::links()
{
    // Built once on the first call; Tasks, the one entry without a path, gets no click handler.
    static const QList<Link> table = {
        {QStringLiteral("Company"), QStringLiteral("building.2"), QStringLiteral("/")},
        {QStringLiteral("OKRs"), QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("/")},
        {QStringLiteral("Tasks"), QStringLiteral("list.bullet"), std::nullopt},
        {QStringLiteral("Reports"), QStringLiteral("doc.text"), QStringLiteral("/reports")},
        {QStringLiteral("Mirvon"), QStringLiteral("sparkles"), QStringLiteral("/mirvon")},
        {QStringLiteral("Advisor"), QStringLiteral("person.wave.2"), QStringLiteral("/advisor")},
        {QStringLiteral("Agent"), QStringLiteral("cpu"), QStringLiteral("/agent")},
    };
    return table;
}

std::optional<QUrl> TopBar::linkUrl(const QUrl &base, const QString &path)
{
    // Trailing slashes of the base and leading slashes of the path are stripped before joining
    // with one slash, e.g. a base ending "//" and the path "/reports" give the base plus
    // "/reports", while the path "/" gives the base with one trailing slash.
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(u'/'))
        text.chop(1);
    QString tail = path;
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    // Parsed strictly, so a joined string with invalid characters is rejected rather than
    // repaired.
    const QUrl url(text + u'/' + tail, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    return url;
}

TopBar::TopBar(AuthService *auth, OrgStore *orgs, TaskStore *tasks, FaviconLoader *favicons, QUrl web,
               QWidget *parent)
    : QWidget(parent), m_orgs(orgs), m_tasks(tasks), m_web(std::move(web)),
      m_opener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    auto *row = new QHBoxLayout(this);
    // The window keeps its own title bar on Linux: no room for window buttons.
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(4);
    auto *brand = new BrandMark(20);
    brand->setAccessibleName(QStringLiteral("Mirvon"));
    row->addWidget(brand);
    row->addSpacing(6);

    for (const Link &link : links()) {
        auto *entry = new BarEntry(link.path ? BarEntry::Kind::link : BarEntry::Kind::current, link.symbol, link.title);
        entry->setObjectName(link.title);
        if (link.path) {
            const QString path = *link.path;
            // The URL is built at click time; when it is unusable, the click does nothing.
            connect(entry, &QAbstractButton::clicked, this, [this, path] {
                if (const auto url = linkUrl(m_web, path))
                    m_opener(*url);
            });
        }
        entry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_entries.append(entry);
        row->addWidget(entry);
    }
    row->addStretch();

    QColor nameInk = Theme::barInk();
    nameInk.setAlphaF(0.6);
    // The name gives way before the entries do: they keep their whole titles.
    m_orgName = new ElidedLabel;
    m_orgName->setFont(Theme::interFont(12));
    QPalette namePalette = m_orgName->palette();
    namePalette.setColor(QPalette::WindowText, nameInk);
    m_orgName->setPalette(namePalette);
    m_orgName->setWidestWidth(orgNameWidth);
    m_orgName->setObjectName(QStringLiteral("orgName"));
    row->addWidget(m_orgName);
    row->addSpacing(4);

    m_account = new AccountMenu(auth, orgs, favicons);
    row->addWidget(m_account);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_orgs, &OrgStore::orgsChanged, this, &TopBar::refresh);
    connect(m_orgs, &OrgStore::selectedOrgIdChanged, this, &TopBar::refresh);
    connect(m_tasks, &TaskStore::openChanged, this, &TopBar::refresh);
    refresh();
}

BarEntry *TopBar::entry(const QString &title) const
{
    // The first entry with that title, or null when none matches.
    for (BarEntry *entry : m_entries)
        if (entry->title() == title)
            return entry;
    return nullptr;
}

QString TopBar::orgName() const
{
    // Empty while hidden, which is whenever no org is selected.
    return m_orgName->isHidden() ? QString() : m_orgName->fullText();
}

void TopBar::refresh()
{
    // Looked up by title, so the count is skipped when no Tasks entry exists.
    if (BarEntry *tasks = entry(QStringLiteral("Tasks")))
        tasks->setCount(m_tasks->overdueCount() + m_tasks->todayCount());
    const std::optional<Org> org = m_orgs->selectedOrg();
    m_orgName->setVisible(org.has_value());
    m_orgName->setFullText(org ? org->name : QString());
}

void TopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::bar());
}
