#pragma once

class AgentMessage;

// What the message store needs of the desktop notifier: one call per message
// that arrived while the program runs. The app shell installs the real one.
class Notifier
{
public:
    virtual ~Notifier() = default;
    virtual void notify(const AgentMessage &message) = 0;

    // The process-wide notifier; none until the shell (or a test) sets one.
    static Notifier *shared();
    // Not owned; pass nullptr to remove it.
    static void setShared(Notifier *notifier);
};
