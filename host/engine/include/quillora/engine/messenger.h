#pragma once

#include "method_channel.h"

namespace quillora::engine {

// Named channels between the application and the platform plug-ins. Everything runs on the UI thread.
class Messenger {
public:
    virtual ~Messenger() = default;

    // Installs the handler of a channel, replacing any previous one; an empty handler removes it.
    virtual void setMethodHandler(const QString& channel, MethodHandler handler) = 0;
    virtual bool hasHandler(const QString& channel) const = 0;

    // Delivers a call; a channel without a handler answers "not implemented".
    virtual void invokeMethod(const QString& channel, const MethodCall& call, MethodReply reply) = 0;
};

} // namespace quillora::engine
