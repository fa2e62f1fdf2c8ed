#pragma once

#include "quillora/engine/messenger.h"

#include <QHash>

#include <utility>
#include <vector>

namespace quillora::engine {

// The engine's channel endpoint. Calls made before the plug-ins are registered wait and are
// delivered once registration is over, so the application may call a plug-in while it starts.
class EngineMessenger final : public Messenger {
public:
    void setMethodHandler(const QString& channel, MethodHandler handler) override;
    bool hasHandler(const QString& channel) const override;
    void invokeMethod(const QString& channel, const MethodCall& call, MethodReply reply) override;

    // Ends the start-up phase: waiting calls are delivered, and from now on unknown channels answer at once.
    void startDelivering();

private:
    struct PendingCall {
        QString channel;
        MethodCall call;
        MethodReply reply;
    };

    void deliver(const QString& channel, const MethodCall& call, MethodReply reply) const;

    QHash<QString, MethodHandler> m_handlers;
    std::vector<PendingCall> m_pending;
    bool m_delivering = false;
};

} // namespace quillora::engine
