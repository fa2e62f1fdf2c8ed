#pragma once

#include "quillora/engine/channels.h"
#include "quillora/engine/messenger.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace quillora::testing {

// The printing plug-in of the tests: it keeps every document it is given, answers "printed", and opens no
// dialog. With `failure` set it answers that error instead.
struct KeptPrints {
    struct Print {
        QString name;
        QByteArray pdf;
    };
    QList<Print> prints;
    QString failure;
};

inline std::shared_ptr<KeptPrints> installFakePrinting(engine::Messenger& messenger)
{
    auto kept = std::make_shared<KeptPrints>();
    messenger.setMethodHandler(
        engine::channels::printing, [kept](const engine::MethodCall& call, engine::MethodReply reply) {
            if (!kept->failure.isEmpty()) {
                reply(engine::MethodResult::error(QStringLiteral("print_failed"), kept->failure));
                return;
            }
            kept->prints.append({call.argument(QStringLiteral("name")).toString(),
                call.argument(QStringLiteral("data")).toByteArray()});
            reply(engine::MethodResult::success(true));
        });
    return kept;
}

} // namespace quillora::testing
