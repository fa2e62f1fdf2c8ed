#include "core/platform/engine_access.h"
#include "quillora/engine/engine_api.h"

#include <QVBoxLayout>
#include <QWidget>

// The application's entry point, called by the host's engine with the view to build into.
extern "C" Q_DECL_EXPORT bool quillora_app_main(quillora::engine::EngineApi* engine)
{
    QWidget* view = engine ? engine->rootView() : nullptr;
    if (!view)
        return false;
    quillora::platform::setEngine(engine);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new QWidget(view);
    root->setObjectName(QStringLiteral("root_app"));
    layout->addWidget(root);
    return true;
}
