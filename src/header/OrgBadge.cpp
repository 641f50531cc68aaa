/*
 * Paints an org's rounded 24-pixel badge: the favicon from the shared loader when it has one, else
 * the upper-cased first grapheme on an accent fill. The border is drawn only for orgs with a
 * domain.
 */
#include "OrgBadge.h"

#include "FaviconLoader.h"
#include "Graphemes.h"
#include "Painting.h"
#include "Theme.h"

#include <QPainter>

OrgBadge::OrgBadge(const Org &org, FaviconLoader *loader, QWidget *parent)
    : QWidget(parent), m_initial(initial(org.name)), m_hasDomain(org.allowedDomain && loader)
{
    setFixedSize(24, 24);
    if (!m_hasDomain)
        return;
    const QString domain = *org.allowedDomain;
    connect(loader, &FaviconLoader::loaded, this, [this, loader, domain](const QString &arrived) {
        // The loader is shared by badges, so each arrival is matched against this badge's domain.
        if (arrived != domain)
            return;
        m_image = loader->image(domain).value_or(QImage());
        update();
    });
    if (const auto image = loader->image(domain))
        m_image = *image;
    else
        loader->load(domain);
}

QString OrgBadge::initial(const QString &name)
{
    return Graphemes::first(name).toUpper();
}

void OrgBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, 24, 24);
    const QPainterPath shape = Painting::roundedRect(frame, 5);
    p.setClipPath(shape);
    if (!m_image.isNull()) {
        p.drawImage(frame, m_image);
    } else {
        p.fillPath(shape, Theme::accent());
        p.setPen(Qt::white);
        p.setFont(Theme::interFont(11, QFont::DemiBold));
        p.drawText(frame, Qt::AlignCenter, m_initial);
    }
    if (m_hasDomain) {
        p.setClipping(false);
        p.setPen(QPen(Theme::border(), 1));
        p.setBrush(Qt::NoBrush);
        // Inset half a pixel with a matching radius, so the 1-pixel stroke stays inside the frame
        // once clipping is off.
        p.drawPath(Painting::roundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4.5));
    }
}
