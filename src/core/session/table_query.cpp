/*
 * Collects a REST query step by step and turns it into one HTTP request. The builder methods
 * change the kind, body, flags and query items and return the same object; request() then derives
 * the method, URL and headers from that state. The closing methods pass the finished request to a
 * coroutine that sends it, throws on an error status and parses the body. Order matters in one
 * place: select() asks a write for its rows only if the write was chosen before it.
 */
#include "core/session/table_query.h"

#include "core/session/backend_error.h"
#include "core/session/rest_executor.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace quillora::session {
namespace {

// With this Accept type PostgREST answers one bare object in place of an array, and refuses when
// the result is not exactly one row.
constexpr auto singleObject = "application/vnd.pgrst.object+json";

// A value as the right-hand side of a filter: text as it is, the rest in their usual spelling.
QString plainValue(const QVariant& value)
{
    // This is what makes is(column, QVariant()) come out as is.null.
    if (value.isNull())
        return u"null"_s;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QMetaType::Double:
    case QMetaType::Float:
        // Gives the fewest digits that read back as the same double, so 0.1 goes as 0.1.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QUuid:
        return value.toUuid().toString(QUuid::WithoutBraces);
    default:
        return value.toString();
    }
}

// Decides what gets quoted inside a list or condition. Dates and UUIDs count as text; numbers,
// booleans and null stay bare, so that null is not mistaken for the word "null".
bool isText(const QVariant& value)
{
    const int type = value.typeId();
    return !value.isNull()
        && (type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QDate
            || type == QMetaType::QDateTime || type == QMetaType::QUuid || type == QMetaType::QChar);
}

QString listValue(const QVariant& value)
{
    // A single value runs to the end of its parameter and needs no quotes, so a,b goes as eq.a,b.
    // In a list the comma separates, so 1 and a,b become (1,"a,b"). An empty list becomes ().
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return plainValue(value);
    QStringList items;
    for (const QVariant& item : value.toList())
        items.append(quotedRestValue(item));
    return u'(' + items.join(u',') + u')';
}

// Whitespace outside double quotes means nothing to the server; drop it.
QString compactColumns(const QString& columns)
{
    QString out;
    bool quoted = false;
    for (const QChar c : columns) {
        // Each double quote flips the state, so id, "first name" becomes id,"first name" with the
        // inner space kept.
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        out.append(c);
    }
    return out;
}

// For example, "school" and "order" give school.order, which applies to the embedded rows; without
// a table the key applies to the main rows.
QString prefixed(const QString& referencedTable, const QString& key)
{
    return referencedTable.isEmpty() ? key : referencedTable + u'.' + key;
}

QJsonValue parseBody(const QByteArray& body)
{
    // A write that returns no rows may answer with an empty body. That is a null value, not a
    // parse error, and rows() then gives an empty array.
    if (body.trimmed().isEmpty())
        return QJsonValue::Null;
    // Wrapped in an array so that scalar answers of remote procedures parse too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    // Error statuses have been thrown before parsing, so this concerns a successful answer, hence
    // the fixed 200.
    if (error.error != QJsonParseError::NoError)
        throw RestException(200, u"PGRST102"_s, u"The answer is not JSON"_s);
    return document.array().at(0);
}

std::optional<qint64> totalOf(const QByteArray& contentRange)
{
    const qsizetype slash = contentRange.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}

QCoro::Task<RestResult> run(std::shared_ptr<RestExecutor> executor, HttpRequest request)
{
    const HttpResponse response = co_await executor->send(std::move(request));
    // The check comes before parsing so that an error body reaches its own decoder and is not read
    // as data.
    throwIfRestError(response);
    RestResult result;
    result.status = response.status;
    result.data = parseBody(response.body);
    result.count = totalOf(response.header("Content-Range"));
    co_return result;
}

QCoro::Task<std::optional<QJsonObject>> runMaybeSingle(std::shared_ptr<RestExecutor> executor, HttpRequest request)
{
    const RestResult result = co_await run(std::move(executor), std::move(request));
    const QJsonArray rows = result.rows();
    // The plain request brings back all matching rows, so the refusal for several is made here, in
    // the form the server uses for single().
    if (rows.size() > 1)
        throw RestException(406, u"PGRST116"_s, u"Cannot coerce the result to a single JSON object"_s,
            u"The result contains %1 rows"_s.arg(rows.size()));
    co_return rows.isEmpty() ? std::nullopt : std::optional<QJsonObject>(rows.first().toObject());
}

QCoro::Task<QJsonObject> runSingle(std::shared_ptr<RestExecutor> executor, HttpRequest request)
{
    const RestResult result = co_await run(std::move(executor), std::move(request));
    // The server has already refused any other row count through the Accept type, so the body is
    // the object itself.
    co_return result.data.toObject();
}

QCoro::Task<QJsonArray> runRows(std::shared_ptr<RestExecutor> executor, HttpRequest request)
{
    const RestResult result = co_await run(std::move(executor), std::move(request));
    co_return result.rows();
}

} // namespace

QString quotedRestValue(const QVariant& value)
{
    if (!isText(value))
        return plainValue(value);
    QString text = plainValue(value);
    // Backslashes are doubled first; the other way round, those added before the quotes would be
    // doubled too. A text a"b\c becomes "a\"b\\c".
    text.replace(u'\\', u"\\\\"_s).replace(u'"', u"\\\""_s);
    return u'"' + text + u'"';
}

void throwIfRestError(const HttpResponse& response)
{
    if (response.status >= 400)
        throw decodeRestError(response.status, response.body);
}

TableQuery::TableQuery(std::shared_ptr<RestExecutor> executor, QUrl restUrl, QString table)
    : m_executor(std::move(executor))
{
    m_url = restUrl;
    // The existing path is read in encoded form so that both halves are spelled alike. A slash in
    // the table name becomes %2F and cannot open another path segment.
    m_url.setPath(restUrl.path(QUrl::FullyEncoded) + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(table)),
        QUrl::TolerantMode);
}

TableQuery TableQuery::procedure(
    std::shared_ptr<RestExecutor> executor, QUrl restUrl, QString function, QJsonObject params)
{
    // A procedure starts as a query on a table called rpc, then gains the function name as a
    // further segment: <rest>/rpc/<function>.
    TableQuery query(std::move(executor), restUrl, u"rpc"_s);
    query.m_url.setPath(
        query.m_url.path(QUrl::FullyEncoded) + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(function)),
        QUrl::TolerantMode);
    query.m_kind = Kind::procedure;
    // Empty parameters are still an object, not null, so the POST carries {}.
    query.m_body = params;
    return query;
}

TableQuery& TableQuery::select(const QString& columns)
{
    m_query.set(u"select"_s, compactColumns(columns));
    // A read or a procedure returns its result anyway. A write must be asked to, and the kind is
    // looked at now, so select() has to follow insert(), update() or remove().
    if (m_kind != Kind::read && m_kind != Kind::procedure)
        m_returnRows = true;
    return *this;
}

TableQuery& TableQuery::insert(const QJsonValue& rows, InsertOptions options)
{
    m_kind = Kind::insert;
    m_body = rows;
    m_missingDefault = !options.defaultToNull;
    if (rows.isArray()) {
        // Every key of every row, so that rows lacking one get null (or the default) alike.
        QStringList columns;
        // Rows {a:1} and {a:2,b:3} give columns="a","b". A single object skips this, having no
        // other row to differ from.
        for (const QJsonValue& row : rows.toArray()) {
            for (const QString& key : row.toObject().keys()) {
                if (!columns.contains(key))
                    columns.append(key);
            }
        }
        QStringList quoted;
        for (const QString& column : columns)
            quoted.append(quotedRestValue(column));
        m_query.set(u"columns"_s, quoted.join(u','));
    }
    return *this;
}

TableQuery& TableQuery::upsert(const QJsonValue& rows, UpsertOptions options)
{
    // insert() sets the body, the columns and the handling of absent keys, but also the kind, so
    // the kind must be set again after it.
    insert(rows, {options.defaultToNull});
    m_kind = Kind::upsert;
    m_resolution = options.ignoreDuplicates ? u"ignore-duplicates"_s : u"merge-duplicates"_s;
    if (!options.onConflict.isEmpty())
        m_query.set(u"on_conflict"_s, compactColumns(options.onConflict));
    return *this;
}

TableQuery& TableQuery::update(const QJsonObject& values)
{
    m_kind = Kind::update;
    m_body = values;
    return *this;
}

TableQuery& TableQuery::remove()
{
    m_kind = Kind::remove;
    // Drops the body of any earlier write call, so the DELETE goes out without one.
    m_body = QJsonValue();
    return *this;
}

TableQuery& TableQuery::filter(const QString& column, QStringView op, const QVariant& value)
{
    // The item is added, not set, so two filters on one column both hold: gte 6 and lt 12 give
    // age=gte.6&age=lt.12.
    m_query.add(column, op.toString() + u'.' + listValue(value));
    return *this;
}

TableQuery& TableQuery::match(const QVariantMap& equalities)
{
    for (auto it = equalities.cbegin(); it != equalities.cend(); ++it)
        eq(it.key(), it.value());
    return *this;
}

TableQuery& TableQuery::not_(const QString& column, QStringView op, const QVariant& value)
{
    m_query.add(column, u"not."_s + op.toString() + u'.' + listValue(value));
    return *this;
}

TableQuery& TableQuery::or_(const QString& conditions, const QString& referencedTable)
{
    m_query.add(prefixed(referencedTable, u"or"_s), u'(' + conditions + u')');
    return *this;
}

TableQuery& TableQuery::order(const QString& column, OrderOptions options)
{
    const QString key = prefixed(options.referencedTable, u"order"_s);
    const QString entry = column + (options.ascending ? u".asc"_s : u".desc"_s)
        + (options.nullsFirst ? u".nullsfirst"_s : u".nullslast"_s);
    // The grammar takes one order parameter, so later calls extend it with a comma and the first
    // call stays the main sort key: name.asc.nullslast,id.desc.nullslast.
    const QString existing = m_query.value(key);
    m_query.set(key, existing.isEmpty() ? entry : existing + u',' + entry);
    return *this;
}

TableQuery& TableQuery::limit(int count, const QString& referencedTable)
{
    m_query.set(prefixed(referencedTable, u"limit"_s), QString::number(count));
    return *this;
}

TableQuery& TableQuery::range(int from, int to, const QString& referencedTable)
{
    m_query.set(prefixed(referencedTable, u"offset"_s), QString::number(from));
    // Both ends are included, so 0 to 24 gives offset 0 and limit 25. This is the same item
    // limit() sets; whichever is called last wins.
    m_query.set(prefixed(referencedTable, u"limit"_s), QString::number(to - from + 1));
    return *this;
}

TableQuery& TableQuery::count(Count count)
{
    m_count = count;
    return *this;
}

TableQuery& TableQuery::head()
{
    // Taken into account for reads and procedures only; request() ignores it for other kinds.
    m_head = true;
    return *this;
}

QString TableQuery::preferHeader() const
{
    QStringList prefer;
    if (!m_resolution.isEmpty())
        prefer.append(u"resolution="_s + m_resolution);
    if (m_returnRows)
        prefer.append(u"return=representation"_s);
    if (m_count) {
        // Indexed by the enum's value, so the names must stay in the order of Count.
        static const QString names[] = {u"exact"_s, u"planned"_s, u"estimated"_s};
        prefer.append(u"count="_s + names[int(*m_count)]);
    }
    if (m_missingDefault)
        prefer.append(u"missing=default"_s);
    return prefer.join(u',');
}

TableQuery& TableQuery::header(const QByteArray& name, const QByteArray& value)
{
    m_headers.append({name, value});
    return *this;
}

HttpRequest TableQuery::request() const
{
    HttpRequest request;
    switch (m_kind) {
    case Kind::read:
        request.method = m_head ? "HEAD" : "GET";
        break;
    case Kind::insert:
    case Kind::upsert:
    case Kind::procedure:
        request.method = m_head && m_kind == Kind::procedure ? "HEAD" : "POST";
        break;
    case Kind::update:
        request.method = "PATCH";
        break;
    case Kind::remove:
        request.method = "DELETE";
        break;
    }
    request.url = m_query.applyTo(m_url);
    request.setHeader("Accept", "application/json");
    // Reads and removals have a null body, so they go without content and without a Content-Type.
    if (!m_body.isUndefined() && !m_body.isNull() && request.method != "HEAD") {
        request.setHeader("Content-Type", "application/json");
        request.body = m_body.isArray() ? QJsonDocument(m_body.toArray()).toJson(QJsonDocument::Compact)
                                        : QJsonDocument(m_body.toObject()).toJson(QJsonDocument::Compact);
    }
    const QString prefer = preferHeader();
    if (!prefer.isEmpty())
        request.setHeader("Prefer", prefer.toUtf8());
    for (const auto& [name, value] : m_headers)
        request.setHeader(name, value);
    return request;
}

HttpRequest TableQuery::singleRequest() const
{
    HttpRequest request = this->request();
    // All else is as in request(); this later Accept has to win over the one set there.
    request.setHeader("Accept", singleObject);
    return request;
}

QCoro::Task<RestResult> TableQuery::execute() const
{
    // The request is built before the task is returned and nothing in the task points back to this
    // query, so awaiting a chain on a temporary works.
    return run(m_executor, request());
}

QCoro::Task<QJsonArray> TableQuery::rows() const
{
    return runRows(m_executor, request());
}

QCoro::Task<QJsonObject> TableQuery::single() const
{
    return runSingle(m_executor, singleRequest());
}

QCoro::Task<std::optional<QJsonObject>> TableQuery::maybeSingle() const
{
    // Uses the ordinary Accept type, because the single-object one would turn an empty result into
    // an error.
    return runMaybeSingle(m_executor, request());
}

} // namespace quillora::session
