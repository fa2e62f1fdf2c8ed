#include "data/sync/pulled_answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace quillora::sync {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* skipBlanks(const char* at, const char* end)
{
    while (at < end && isBlank(*at))
        ++at;
    return at;
}

// Past the string that starts at `at` (its opening quote); null when it does not end.
const char* skipString(const char* at, const char* end)
{
    for (++at; at < end; ++at) {
        if (*at == '\\')
            ++at;
        else if (*at == '"')
            return at + 1;
    }
    return nullptr;
}

// Past the value that starts at `at`, found by its brackets and quotes alone (what lies inside is read
// later); null when it does not end.
const char* skipValue(const char* at, const char* end)
{
    if (at >= end)
        return nullptr;
    if (*at == '"')
        return skipString(at, end);
    if (*at != '{' && *at != '[') {
        while (at < end && *at != ',' && *at != '}' && *at != ']' && !isBlank(*at))
            ++at;
        return at < end ? at : nullptr;
    }
    int depth = 0;
    while (at < end) {
        switch (*at) {
        case '"':
            at = skipString(at, end);
            if (!at)
                return nullptr;
            continue;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            if (--depth == 0)
                return at + 1;
            break;
        default:
            break;
        }
        ++at;
    }
    return nullptr;
}

// The answer's members but its changes, as the text of one object, and where the changes' list sits.
struct Split {
    QByteArray head;
    qsizetype changesFrom = -1;
    qsizetype changesTo = -1;
};

std::optional<Split> split(const QByteArray& body)
{
    const char* begin = body.constData();
    const char* end = begin + body.size();
    const char* at = skipBlanks(begin, end);
    if (at >= end || *at != '{')
        return std::nullopt;
    Split found;
    found.head.reserve(512);
    found.head.append('{');
    at = skipBlanks(at + 1, end);
    while (at < end && *at != '}') {
        if (*at != '"')
            return std::nullopt;
        const char* keyEnd = skipString(at, end);
        if (!keyEnd)
            return std::nullopt;
        const QByteArrayView key(at, keyEnd);
        at = skipBlanks(keyEnd, end);
        if (at >= end || *at != ':')
            return std::nullopt;
        const char* value = skipBlanks(at + 1, end);
        const char* valueEnd = skipValue(value, end);
        if (!valueEnd)
            return std::nullopt;
        if (key == "\"changes\"") {
            found.changesFrom = value - begin;
            found.changesTo = valueEnd - begin;
        } else {
            if (found.head.size() > 1)
                found.head.append(',');
            found.head.append(key.data(), key.size()).append(':').append(value, valueEnd - value);
        }
        at = skipBlanks(valueEnd, end);
        if (at < end && *at == ',')
            at = skipBlanks(at + 1, end);
    }
    if (at >= end || skipBlanks(at + 1, end) != end)
        return std::nullopt;
    found.head.append('}');
    return found;
}

} // namespace

std::optional<PulledAnswer> readAnswerHead(const QByteArray& body)
{
    const std::optional<Split> parts = split(body);
    // An answer cut short (the connection dropped while it came) is no checkpoint.
    if (!parts)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonObject answer = QJsonDocument::fromJson(parts->head, &parseError).object();
    if (parseError.error != QJsonParseError::NoError || !answer.contains(u"checkpoint"))
        return std::nullopt;
    PulledAnswer pulled;
    pulled.checkpoint = answer.value(u"checkpoint").toString().toLongLong();
    pulled.hasMore = answer.value(u"has_more").toBool();
    pulled.changesFrom = parts->changesFrom;
    pulled.changesTo = parts->changesTo;
    local::DownloadAnswer& stored = pulled.stored;
    for (const auto& key : {u"removed_buckets"_s, u"reset_buckets"_s}) {
        for (const auto& name : answer.value(key).toArray())
            stored.droppedBuckets.append(name.toString());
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

bool readAnswerChanges(const QByteArray& body, PulledAnswer& answer)
{
    if (answer.changesFrom < 0)
        return true; // an answer without changes
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(body.constData() + answer.changesFrom, answer.changesTo - answer.changesFrom),
        &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return false;
    const QJsonArray changes = document.array();
    auto& stored = answer.stored.changes;
    stored.reserve(std::size_t(changes.size()));
    for (const auto& value : changes) {
        const QJsonObject change = value.toObject();
        const bool put = change.value(u"op").toString() == u"put";
        stored.push_back({put ? local::DownloadChange::Kind::put : local::DownloadChange::Kind::remove,
            change.value(u"bucket").toString(), change.value(u"table").toString(), change.value(u"id").toString(),
            change.value(u"op_id").toString().toLongLong(), put ? change.value(u"data").toObject() : QJsonObject(),
            change.value(u"checksum").toInteger()});
    }
    return true;
}

std::optional<PulledAnswer> parsePulledAnswer(const QByteArray& body)
{
    std::optional<PulledAnswer> answer = readAnswerHead(body);
    if (answer && !readAnswerChanges(body, *answer))
        return std::nullopt;
    return answer;
}

} // namespace quillora::sync
