/*
 * Builds a centred column with a headline, a wrapped caption, a sign-out button and, between them,
 * a link to the web app. The link is added only when WebLink accepts its address. The link opens
 * the address through WebLink, and sign-out goes to the auth service.
 */
#include "NoOrgView.h"

#include "AuthService.h"
#include "CardText.h"
#include "HandButton.h"
#include "KeyboardReach.h"
#include "Theme.h"
#include "WebLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NoOrgView::NoOrgView(AuthService *auth, const QUrl &webApp, QWidget *parent)
    : QWidget(parent), auth_(auth), webApp_(webApp), signOut_(new QPushButton(tr("Sign out"), this))
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(8);
    auto *headline =
        CardText::label(tr("You're not in an org yet."), CardText::font(13, QFont::DemiBold), Theme::ink(), false, this);
    column->addWidget(headline, 0, Qt::AlignHCenter);
    auto *caption = CardText::label(tr("Join or create one in the web app, then come back."), CardText::font(11),
                                    Theme::muted(), true, this);
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);

    // An address WebLink would not open leaves link_ null and adds no link.
    if (WebLink::isOpenable(webApp_)) {
        link_ = new HandButton(this);
        // The label is the button's content, so the button carries no text of its own. Its
        // accessible name is copied from the label for that reason.
        auto *label = CardText::label(tr("Open Mirvon on the web"), CardText::font(12), Theme::accent(), false, link_);
        label->setContentsMargins(3, 1, 3, 1);
        link_->setContent(label);
        link_->setAccessibleName(label->text());
        link_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        KeyboardReach::enable(link_, 4);
        connect(link_, &QAbstractButton::clicked, this, [this] { WebLink::open(webApp_); });
        column->addWidget(link_, 0, Qt::AlignHCenter);
    }

    signOut_->setFont(CardText::font(11));
    // Not auto-default, so it never becomes the button that Return presses in a dialog.
    signOut_->setAutoDefault(false);
    // auth_ is a QPointer, so once the service is gone the click does nothing.
    connect(signOut_, &QAbstractButton::clicked, this, [this] {
        if (auth_)
            auth_->signOut();
    });
    column->addWidget(signOut_, 0, Qt::AlignHCenter);
}
