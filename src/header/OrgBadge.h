#pragma once

#include "Org.h"

#include <QImage>
#include <QWidget>

class FaviconLoader;

// An org's 24-pixel icon: the favicon of its web domain once that has
// arrived, until then (and when it never does) the upper-cased first
// character of its name on an accent square.
class OrgBadge : public QWidget
{
    Q_OBJECT

public:
    // loader may be null: the initial only.
    OrgBadge(const Org &org, FaviconLoader *loader, QWidget *parent = nullptr);

    QString initial() const { return m_initial; }
    bool showsImage() const { return !m_image.isNull(); }

    static QString initial(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initial;
    bool m_hasDomain;
    QImage m_image;
};
