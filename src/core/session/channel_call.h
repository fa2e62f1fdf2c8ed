#pragma once

#include "quillora/engine/messenger.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace quillora::session {

// Awaits the reply to one call on a plug-in channel: `co_await ChannelCall(messenger, channel, call)`.
// The reply may come at once or later; either way the awaiting task resumes exactly once.
class ChannelCall {
public:
    ChannelCall(engine::Messenger& messenger, QString channel, engine::MethodCall call)
        : m_messenger(messenger)
        , m_channel(std::move(channel))
        , m_call(std::move(call))
    {
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        auto state = m_state;
        m_messenger.invokeMethod(m_channel, m_call, [state, awaiting](engine::MethodResult result) {
            state->result = std::move(result);
            if (state->suspended)
                awaiting.resume();
        });
        if (state->result)
            return false; // answered at once: carry on without suspending
        state->suspended = true;
        return true;
    }
    engine::MethodResult await_resume() { return std::move(*m_state->result); }

private:
    struct State {
        std::optional<engine::MethodResult> result;
        bool suspended = false;
    };
    engine::Messenger& m_messenger;
    QString m_channel;
    engine::MethodCall m_call;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace quillora::session
