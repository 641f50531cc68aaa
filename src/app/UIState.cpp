/*
 * Stores each focus request and signals it. requestFocus() raises the sequence by one, so two
 * requests for the same target still differ.
 */
#include "UIState.h"

UIState::UIState(QObject *parent) : QObject(parent) {}

void UIState::setFocusRequest(const FocusRequest &request)
{
    m_focusRequest = request;
    Q_EMIT focusRequestChanged(m_focusRequest);
}

void UIState::requestFocus(Target target)
{
    setFocusRequest({target, m_focusRequest.seq + 1});
}
