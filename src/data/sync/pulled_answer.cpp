#include "data/sync/pulled_answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace quillora::sync {

std::optional<PulledAnswer> parsePulledAnswer(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject answer = document.object();
    // An answer cut short (the connection dropped while it came) is no checkpoint.
    if (parseError.error != QJsonParseError::NoError || !answer.contains(u"checkpoint"))
        return std::nullopt;
    PulledAnswer pulled;
    pulled.checkpoint = answer.value(u"checkpoint").toString().toLongLong();
    pulled.hasMore = answer.value(u"has_more").toBool();
    local::DownloadAnswer& stored = pulled.stored;
    for (const auto& key : {u"removed_buckets"_s, u"reset_buckets"_s}) {
        for (const auto& name : answer.value(key).toArray())
            stored.droppedBuckets.append(name.toString());
    }
    const QJsonArray changes = answer.value(u"changes").toArray();
    stored.changes.reserve(std::size_t(changes.size()));
    for (const auto& value : changes) {
        const QJsonObject change = value.toObject();
        const bool put = change.value(u"op").toString() == u"put";
        stored.changes.push_back({put ? local::DownloadChange::Kind::put : local::DownloadChange::Kind::remove,
            change.value(u"bucket").toString(), change.value(u"table").toString(), change.value(u"id").toString(),
            change.value(u"op_id").toString().toLongLong(), put ? change.value(u"data").toObject() : QJsonObject(),
            change.value(u"checksum").toInteger()});
    }
    for (const auto& value : answer.value(u"buckets").toArray()) {
        const QJsonObject bucket = value.toObject();
        local::BucketSummary summary {bucket.value(u"name").toString(), std::nullopt, std::nullopt};
        if (bucket.contains(u"count"))
            summary.count = bucket.value(u"count").toInteger();
        if (bucket.contains(u"checksum"))
            summary.checksum = bucket.value(u"checksum").toInteger();
        stored.buckets.push_back(std::move(summary));
    }
    stored.cursor = answer.value(u"next_after").toString().toLongLong();
    stored.complete = !pulled.hasMore;
    return pulled;
}

} // namespace quillora::sync
