/*
 * Holds two process-wide pointers that it does not own; a test messenger, while set, goes before
 * the engine's, and with neither set messenger() gives null.
 */
#include "engine_access.h"

#include "quillora/engine/engine_api.h"

namespace quillora::platform {
namespace {

engine::EngineApi* currentEngine = nullptr;
engine::Messenger* testMessenger = nullptr;

} // namespace

void setEngine(engine::EngineApi* engine)
{
    currentEngine = engine;
}

engine::EngineApi* engine()
{
    return currentEngine;
}

engine::Messenger* messenger()
{
    if (testMessenger)
        return testMessenger;
    return currentEngine ? &currentEngine->messenger() : nullptr;
}

void setMessengerForTesting(engine::Messenger* messenger)
{
    // Null brings back the engine's own messenger.
    testMessenger = messenger;
}

} // namespace quillora::platform
