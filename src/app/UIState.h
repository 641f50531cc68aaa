#pragma once

#include <QMetaType>
#include <QObject>

// Focus requests for the main window: the composer or the search field takes
// the keyboard when a new request names it. The sequence number tells two
// equal requests apart so every request publishes a change.
class UIState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FocusRequest focusRequest READ focusRequest WRITE setFocusRequest NOTIFY focusRequestChanged)
public:
    enum class Target { composer, search };
    Q_ENUM(Target)

    struct FocusRequest
    {
        Target target = Target::composer;
        qint64 seq = 0;
        bool operator==(const FocusRequest &) const = default;
    };

    explicit UIState(QObject *parent = nullptr);

    FocusRequest focusRequest() const { return m_focusRequest; }
    void setFocusRequest(const FocusRequest &request);
    // (target, seq + 1) as one new value.
    void requestFocus(Target target);

Q_SIGNALS:
    void focusRequestChanged(const UIState::FocusRequest &request);

private:
    FocusRequest m_focusRequest;
};

Q_DECLARE_METATYPE(UIState::FocusRequest)
