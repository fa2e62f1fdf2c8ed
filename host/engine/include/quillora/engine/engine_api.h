#pragma once

#include "messenger.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace quillora::engine {

// What the engine offers the application library while it runs.
class EngineApi {
public:
    virtual ~EngineApi() = default;

    // The command-line arguments after the program name, as UTF-8 texts.
    virtual const std::vector<std::string>& entrypointArguments() const = 0;
    virtual Messenger& messenger() = 0;
    // The view the application builds its root widget into; owned by the view controller.
    virtual QWidget* rootView() = 0;
    virtual QString assetsPath() const = 0;
    // Asks for a frame; next-frame callbacks run after it has been drawn.
    virtual void scheduleFrame() = 0;
};

// The application library exports this function; returning false refuses the view.
using AppEntryPoint = bool (*)(EngineApi* engine);
inline constexpr const char* defaultEntrypointName = "quillora_app_main";

} // namespace quillora::engine
