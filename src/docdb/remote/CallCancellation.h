#pragma once

#include <grpcpp/client_context.h>

#include <memory>

namespace docdb::remote {

// Lets a caller stop a call it started, whether it is still waiting for its
// token or already on the wire (it then ends with CANCELLED). Main thread.
class CallCancellation
{
public:
    void cancel()
    {
        m_cancelled = true;
        if (std::shared_ptr<grpc::ClientContext> context = m_context.lock())
            context->TryCancel();
    }
    bool isCancelled() const { return m_cancelled; }
    // The call's context, once it has one.
    void attach(const std::shared_ptr<grpc::ClientContext> &context) { m_context = context; }

private:
    bool m_cancelled = false;
    std::weak_ptr<grpc::ClientContext> m_context;
};

} // namespace docdb::remote
