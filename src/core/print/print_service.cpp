#include "core/print/print_service.h"

#include "core/platform/platform_channel.h"
#include "quillora/engine/channels.h"

using namespace Qt::StringLiterals;

namespace quillora::print {

QCoro::Task<bool> layoutPdf(std::function<QCoro::Task<QByteArray>()> producer, QString name)
{
    const QByteArray document = co_await producer();
    QVariantMap arguments {{u"name"_s, name}, {u"data"_s, document}};
    const QVariant answer
        = co_await platform::invokePlatformMethod(engine::channels::printing, u"printPdf"_s, std::move(arguments));
    co_return answer.toBool();
}

} // namespace quillora::print
