/*
 * Counts warnings in the local store's logging category while an instance lives. It does this by
 * installing a Qt message handler and forwarding every other message to the handler it replaced.
 * The count and the replaced handler are static, shared by all instances.
 */
#pragma once

#include <QtGlobal>
#include <QString>

// Counts the local store's warnings while it lives.
class LocalWarnings
{
public:
    LocalWarnings()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(&LocalWarnings::handle);
    }
    ~LocalWarnings() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Matching warnings are counted and not forwarded, so they stay out of the test output.
        if (type == QtWarningMsg && qstrcmp(context.category, "mirvon.docdb.local") == 0)
            ++s_count;
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};
