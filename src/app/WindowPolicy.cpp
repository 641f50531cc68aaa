/*
 * Opens the first window once the sign-in state is resolved, and the sign-in window whenever the
 * member becomes signed out. Each signal is compared against cached flags, so an equal value
 * assigned again does nothing.
 */
#include "WindowPolicy.h"

#include "SessionPorts.h"
#include "WindowIds.h"
#include "WindowRouter.h"

WindowPolicy::WindowPolicy(AuthPort *auth, WindowRouter *router, QObject *parent)
    : QObject(parent), m_auth(auth), m_router(router), m_resolved(auth->resolved())
{
    connect(auth, &AuthPort::resolvedChanged, this, &WindowPolicy::onResolvedChange);
    connect(auth, &AuthPort::userChanged, this, &WindowPolicy::onSignInChange);
    // isSignedIn() is also true in mock mode, so toggling mock can sign the member in or out.
    connect(auth, &AuthPort::mockChanged, this, &WindowPolicy::onSignInChange);
}

void WindowPolicy::appear()
{
    m_signedOut = !m_auth->isSignedIn();
    m_resolved = m_auth->resolved();
    openFirstWindow();
}

void WindowPolicy::onResolvedChange()
{
    const bool resolved = m_auth->resolved();
    if (resolved == m_resolved)
        return;
    m_resolved = resolved;
    openFirstWindow();
}

void WindowPolicy::openFirstWindow()
{
    if (m_resolved)
        m_router->open(m_auth->isSignedIn() ? WindowIds::mainWindow : WindowIds::signIn);
}

void WindowPolicy::onSignInChange()
{
    const bool signedOut = !m_auth->isSignedIn();
    if (signedOut == m_signedOut)
        return;
    m_signedOut = signedOut;
    // Before resolution nothing opens here; openFirstWindow() picks the window once resolved turns
    // true.
    if (signedOut && m_auth->resolved())
        m_router->open(WindowIds::signIn);
}
