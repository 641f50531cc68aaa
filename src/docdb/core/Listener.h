#pragma once

#include "../QuerySnapshot.h"
#include "../Result.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace docdb::core {

// One registered snapshot listener: its callback, bounded by a context object
// and by remove(). Lives on the main thread.
class Listener
{
public:
    using Callback = std::function<void(const Result<QuerySnapshot> &)>;
    Listener(QObject *context, Callback callback);
    virtual ~Listener();

    // Calls back now unless removed or the context is gone; an error is
    // delivered once, after which the listener is silent.
    void deliver(const Result<QuerySnapshot> &result);
    void remove();
    bool isActive() const;

    // Set by whoever feeds the listener, to stop feeding it on remove().
    std::function<void()> onRemove;

private:
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    Callback m_callback;
    bool m_removed = false;
};

} // namespace docdb::core
