#include "features/messaging/domain/message_time.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace quillora::messaging {

namespace {

// Whether the text names its zone: "Z", or a sign and hours (with or without minutes) after the time.
bool messageTimeHasZone(const QString& text)
{
    static const QRegularExpression zone(u"(Z|[+-]\\d{2}(:?\\d{2})?)$"_s);
    const qsizetype timeStart = text.indexOf(u'T');
    return timeStart > 0 && zone.match(text, timeStart).hasMatch();
}

} // namespace

std::optional<QDateTime> messagingTime(const QVariant& value)
{
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.size() > 10 && text.at(10) == u' ')
        text[10] = u'T';
    if (!messageTimeHasZone(text))
        text += u'Z';
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

} // namespace quillora::messaging
