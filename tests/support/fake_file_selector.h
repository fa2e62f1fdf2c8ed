#pragma once

#include "quillora/engine/channels.h"
#include "quillora/engine/messenger.h"

#include <QString>
#include <QVariantMap>

namespace quillora::testing {

// The file_selector plug-in of the tests: openFile answers `path` (nothing chosen while it is empty) and keeps
// the arguments of the last call; other channels are not there.
class FakeFileSelector : public engine::Messenger {
public:
    void setMethodHandler(const QString&, engine::MethodHandler) override { }
    bool hasHandler(const QString& channel) const override { return channel == engine::channels::fileSelector; }
    void invokeMethod(const QString& channel, const engine::MethodCall& call, engine::MethodReply reply) override
    {
        if (channel != engine::channels::fileSelector || call.method != QLatin1String("openFile"))
            return reply(engine::MethodResult::notImplemented());
        lastArguments = call.arguments.toMap();
        reply(engine::MethodResult::success(path.isEmpty() ? QVariant() : QVariant(path)));
    }

    QString path;
    QVariantMap lastArguments;
};

} // namespace quillora::testing
