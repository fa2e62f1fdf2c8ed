/*
 * Turns the text of a pull's answer into a PulledAnswer in two passes, so a caller can act on the
 * head while the changes are still unread. The first pass walks the top-level members, parses all
 * but the changes and notes where their list begins and ends; the second walks just that range.
 * The offsets count from the start of the body, so both passes must be given the same bytes. Rows
 * are left as views into that text, which the answer keeps.
 */
#include "data/sync/pulled_answer.h"

#include "data/local/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace quillora::sync {

namespace {

using local::detail::skipJsonBlanks;
using local::detail::skipJsonString;
using local::detail::skipJsonValue;

// The answer's members but its changes, as the text of one object, and where the changes' list sits.
struct Split {
    QByteArray head;
    // Stays -1 when the answer has no changes member, which readAnswerChanges takes as nothing to
    // read.
    qsizetype changesFrom = -1;
    qsizetype changesTo = -1;
};

// Copies members as written, so the JSON parser later gets a short text however many changes there
// are: {"checkpoint":"7","changes":[...],"has_more":false} leaves
// {"checkpoint":"7","has_more":false}.
std::optional<Split> split(const QByteArray& body)
{
    const char* begin = body.constData();
    const char* end = begin + body.size();
    const char* at = skipJsonBlanks(begin, end);
    if (at >= end || *at != '{')
        return std::nullopt;
    Split found;
    found.head.reserve(512);
    found.head.append('{');
    at = skipJsonBlanks(at + 1, end);
    while (at < end && *at != '}') {
        if (*at != '"')
            return std::nullopt;
        const char* keyEnd = skipJsonString(at, end);
        if (!keyEnd)
            return std::nullopt;
        const QByteArrayView key(at, keyEnd);
        at = skipJsonBlanks(keyEnd, end);
        if (at >= end || *at != ':')
            return std::nullopt;
        const char* value = skipJsonBlanks(at + 1, end);
        const char* valueEnd = skipJsonValue(value, end);
        if (!valueEnd)
            return std::nullopt;
        // The key still carries its quotes here, so they are part of the comparison.
        if (key == "\"changes\"") {
            // Offsets rather than pointers, because the body is handed in again for the second
            // pass.
            found.changesFrom = value - begin;
            found.changesTo = valueEnd - begin;
        } else {
            // A size of 1 means only the opening brace is there, so the first member copied gets
            // no comma, even when the changes came before it.
            if (found.head.size() > 1)
                found.head.append(',');
            found.head.append(key.data(), key.size()).append(':').append(value, valueEnd - value);
        }
        at = skipJsonBlanks(valueEnd, end);
        if (at < end && *at == ',')
            at = skipJsonBlanks(at + 1, end);
    }
    // The loop also ends when the text runs out, so a body cut before its closing brace is refused
    // here, as is one with more than blanks after it.
    if (at >= end || skipJsonBlanks(at + 1, end) != end)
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
    // The checkpoint is the one member an answer must have; the others fall back to false, 0 or an
    // empty list.
    if (parseError.error != QJsonParseError::NoError || !answer.contains(u"checkpoint"))
        return std::nullopt;
    PulledAnswer pulled;
    // Read as text: a bare JSON number would give an empty string here, and so 0.
    pulled.checkpoint = answer.value(u"checkpoint").toString().toLongLong();
    pulled.hasMore = answer.value(u"has_more").toBool();
    pulled.changesFrom = parts->changesFrom;
    pulled.changesTo = parts->changesTo;
    local::DownloadAnswer& stored = pulled.stored;
    // Both kinds end in one list. The pull loop forgets the cursors of these buckets before it
    // sets those of the listed ones, so a bucket in both starts again from the new cursor.
    for (const auto& key : {u"removed_buckets"_s, u"reset_buckets"_s}) {
        for (const auto& name : answer.value(key).toArray())
            stored.droppedBuckets.append(name.toString());
    }
    for (const auto& value : answer.value(u"buckets").toArray()) {
        const QJsonObject bucket = value.toObject();
        // Count and checksum stay none when the answer leaves them out, which differs from a
        // stated 0.
        local::BucketSummary summary {bucket.value(u"name").toString(), std::nullopt, std::nullopt};
        if (bucket.contains(u"count"))
            summary.count = bucket.value(u"count").toInteger();
        if (bucket.contains(u"checksum"))
            summary.checksum = bucket.value(u"checksum").toInteger();
        stored.buckets.push_back(std::move(summary));
    }
    // One position for all the buckets listed above: the pull loop sets each of their cursors to
    // it.
    stored.cursor = answer.value(u"next_after").toString().toLongLong();
    stored.complete = !pulled.hasMore;
    return pulled;
}

namespace {

// A string member's value as text; none when it is no string.
std::optional<QString> pulledText(QByteArrayView value)
{
    // The size test comes first, so a lone quote never reaches the slice below with a negative
    // length.
    if (value.size() < 2 || value.front() != '"')
        return std::nullopt;
    const QByteArrayView inside = value.sliced(1, value.size() - 2);
    // Without a backslash the bytes are already the text, and the unescaping copy is spared.
    if (!inside.contains('\\'))
        return QString::fromUtf8(inside);
    QByteArray unescaped;
    if (!local::detail::appendJsonUnescaped(inside, unescaped))
        return std::nullopt;
    return QString::fromUtf8(unescaped);
}

// The same for names that repeat from change to change (buckets, tables): the last one's text is shared.
struct PulledName {
    // A view into the body, so it must not be used once those bytes are gone.
    QByteArrayView raw;
    QString text;

    bool read(QByteArrayView value)
    {
        if (!text.isNull() && value == raw)
            return true;
        std::optional<QString> read = pulledText(value);
        if (!read)
            return false;
        raw = value;
        text = std::move(*read);
        return true;
    }
};

// A number written as a string ("1043") or as a number.
qint64 pulledNumber(QByteArrayView value)
{
    if (value.size() >= 2 && value.front() == '"')
        value = value.sliced(1, value.size() - 2);
    local::detail::JsonNumber number;
    // Both "1043" and 1043 give 1043; a number that is not whole, or text that is no number, gives
    // 0.
    return local::detail::readJsonNumber(value, number) && number.whole ? number.integer : 0;
}

// One change read from its object's text, the row's text left where it lies; false when it is no change.
bool readPulledChange(QByteArrayView object, PulledName& bucket, PulledName& table, local::DownloadChange& change)
{
    local::detail::JsonMembers members(object);
    local::detail::JsonMember member;
    bool put = false;
    bool named = false;
    while (members.next(member)) {
        const QByteArrayView name = member.name;
        if (name == "op") {
            // Any other op, or none, makes the change a removal.
            put = member.value == "\"put\"";
        } else if (name == "bucket") {
            if (!bucket.read(member.value))
                return false;
        } else if (name == "table") {
            if (!table.read(member.value))
                return false;
        } else if (name == "id") {
            std::optional<QString> id = pulledText(member.value);
            if (!id)
                return false;
            change.id = std::move(*id);
            named = true;
        } else if (name == "op_id") {
            change.opId = pulledNumber(member.value);
        } else if (name == "checksum") {
            change.checksum = pulledNumber(member.value);
        } else if (name == "data") {
            change.data = member.value;
        }
    }
    if (!members.complete() || !named)
        return false;
    // Decided only after the walk, since op may come after data in the object.
    change.kind = put ? local::DownloadChange::Kind::put : local::DownloadChange::Kind::remove;
    // A put whose row is no object puts a row of NULLs, as an empty object does.
    if (!put)
        change.data = {};
    else if (change.data.isEmpty() || change.data.front() != '{')
        change.data = "{}";
    change.bucket = bucket.text;
    change.table = table.text;
    return true;
}

} // namespace

bool readAnswerChanges(const QByteArray& body, PulledAnswer& answer)
{
    if (answer.changesFrom < 0)
        return true; // an answer without changes
    // The changes' rows stay in the answer's text, which the answer holds: nothing of them is copied.
    answer.stored.text = body;
    // The answer's text shares these bytes, so row views taken from them last beyond the caller's
    // own body.
    const char* at = body.constData() + answer.changesFrom;
    const char* end = body.constData() + answer.changesTo;
    if (at >= end || *at != '[')
        return false;
    auto& stored = answer.stored.changes;
    PulledName bucket;
    PulledName table;
    at = skipJsonBlanks(at + 1, end);
    while (at < end && *at != ']') {
        const char* changeEnd = *at == '{' ? skipJsonValue(at, end) : nullptr;
        if (!changeEnd)
            return false;
        // Appended before it is read, so a false return can leave a partly read list behind;
        // callers drop the whole answer then.
        local::DownloadChange& change = stored.emplace_back();
        if (!readPulledChange(QByteArrayView(at, changeEnd), bucket, table, change))
            return false;
        at = skipJsonBlanks(changeEnd, end);
        if (at < end && *at == ',')
            at = skipJsonBlanks(at + 1, end);
        else if (at >= end || *at != ']')
            return false;
    }
    // The range ends with the list itself, so its closing bracket must be the last thing in it. An
    // empty list skips the loop and passes here.
    return at < end && skipJsonBlanks(at + 1, end) == end;
}

std::optional<PulledAnswer> parsePulledAnswer(const QByteArray& body)
{
    std::optional<PulledAnswer> answer = readAnswerHead(body);
    if (answer && !readAnswerChanges(body, *answer))
        return std::nullopt;
    return answer;
}

} // namespace quillora::sync
