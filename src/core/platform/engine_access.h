#pragma once

namespace quillora::engine {
class EngineApi;
class Messenger;
} // namespace quillora::engine

namespace quillora::platform {

// The engine that runs the application, recorded once by the entry point. Platform services
// (plug-in channels, assets) are reached through it.
void setEngine(engine::EngineApi* engine);
engine::EngineApi* engine();
// The channel endpoint of the engine; tests install their own.
engine::Messenger* messenger();
void setMessengerForTesting(engine::Messenger* messenger);

} // namespace quillora::platform
