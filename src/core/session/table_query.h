#pragma once

#include "core/session/http_request.h"
#include "core/session/query_string.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

#include <memory>
#include <optional>

namespace quillora::session {

class RestExecutor;

enum class Count { exact, planned, estimated };

struct OrderOptions {
    bool ascending = false; // descending, empty values last, unless asked otherwise
    bool nullsFirst = false;
    QString referencedTable; // order the rows of an embedded table
};

struct InsertOptions {
    bool defaultToNull = true; // false: absent keys take the column defaults
};

struct UpsertOptions {
    QString onConflict; // "auth_user_id,document,version"; the primary key when empty
    bool ignoreDuplicates = false;
    bool defaultToNull = true;
};

// The answer of a REST call. `data` is an array for reads and returned writes, an object for
// single(), the procedure's value for remote procedures, and null when the answer had no body.
struct RestResult {
    int status = 0;
    QJsonValue data;
    std::optional<qint64> count; // the total, when a count was asked for

    QJsonArray rows() const { return data.toArray(); }
};

// A value as it goes in a list of in.(...) or an or=(...) condition: strings in double quotes
// (with \ and " escaped), numbers, booleans and null as they are.
QString quotedRestValue(const QVariant& value);

// One request to a table (or a remote procedure), built in the hosted REST syntax:
//
//   const QJsonArray rows = co_await client.from(u"role_assignment"_s)
//       .select(u"role, school:school_id(id, name, school_code)"_s)
//       .eq(u"person_id"_s, personId).eq(u"is_active"_s, true).rows();
//
// Filters are ANDed. Refusals throw RestException (code, message, details, hint, HTTP status).
class TableQuery {
public:
    TableQuery(std::shared_ptr<RestExecutor> executor, QUrl restUrl, QString table);
    static TableQuery procedure(
        std::shared_ptr<RestExecutor> executor, QUrl restUrl, QString function, QJsonObject params);

    // The columns to read; on a write, asks for the written rows back with these columns.
    TableQuery& select(const QString& columns = QStringLiteral("*"));
    TableQuery& insert(const QJsonValue& rows, InsertOptions options = {});
    TableQuery& upsert(const QJsonValue& rows, UpsertOptions options = {});
    TableQuery& update(const QJsonObject& values);
    TableQuery& remove();

    TableQuery& eq(const QString& column, const QVariant& value) { return filter(column, u"eq", value); }
    TableQuery& neq(const QString& column, const QVariant& value) { return filter(column, u"neq", value); }
    TableQuery& gt(const QString& column, const QVariant& value) { return filter(column, u"gt", value); }
    TableQuery& gte(const QString& column, const QVariant& value) { return filter(column, u"gte", value); }
    TableQuery& lt(const QString& column, const QVariant& value) { return filter(column, u"lt", value); }
    TableQuery& lte(const QString& column, const QVariant& value) { return filter(column, u"lte", value); }
    // Patterns take * (or %) for any run of characters.
    TableQuery& like(const QString& column, const QString& pattern) { return filter(column, u"like", pattern); }
    TableQuery& ilike(const QString& column, const QString& pattern) { return filter(column, u"ilike", pattern); }
    // null, true, false, or the texts "not_null" and "unknown".
    TableQuery& is(const QString& column, const QVariant& value) { return filter(column, u"is", value); }
    TableQuery& in(const QString& column, const QVariantList& values) { return filter(column, u"in", values); }
    TableQuery& match(const QVariantMap& equalities);
    // column=not.<op>.<value>
    TableQuery& not_(const QString& column, QStringView op, const QVariant& value);
    // or=(<conditions>), the conditions in the REST grammar: "age.lt.18,name.is.null".
    TableQuery& or_(const QString& conditions, const QString& referencedTable = {});
    // column=<op>.<value> for any operator of the grammar (cs, cd, ov, fts, ...).
    TableQuery& filter(const QString& column, QStringView op, const QVariant& value);

    TableQuery& order(const QString& column, OrderOptions options = {});
    TableQuery& limit(int count, const QString& referencedTable = {});
    // Rows from..to, both included and counted from 0.
    TableQuery& range(int from, int to, const QString& referencedTable = {});
    TableQuery& count(Count count = Count::exact);
    // Only the count, no rows.
    TableQuery& head();
    // One more header on the request (a name the REST interface itself does not use).
    TableQuery& header(const QByteArray& name, const QByteArray& value);

    // The request as it will be sent, before the credentials are added.
    HttpRequest request() const;
    HttpRequest singleRequest() const;

    QCoro::Task<RestResult> execute() const;
    QCoro::Task<QJsonArray> rows() const;
    // Exactly one row, else RestException PGRST116 (406).
    QCoro::Task<QJsonObject> single() const;
    // None for no row, the row for one, RestException PGRST116 for more.
    QCoro::Task<std::optional<QJsonObject>> maybeSingle() const;

private:
    enum class Kind { read, insert, upsert, update, remove, procedure };

    QString preferHeader() const;

    std::shared_ptr<RestExecutor> m_executor;
    QUrl m_url;
    Kind m_kind = Kind::read;
    QueryString m_query;
    QStringList m_orders;
    QJsonValue m_body;
    bool m_returnRows = false;
    bool m_head = false;
    std::optional<Count> m_count;
    QString m_resolution;
    bool m_missingDefault = false;
    QList<HttpHeader> m_headers;
};

// Throws the RestException of an error answer; does nothing for a success.
void throwIfRestError(const HttpResponse& response);

} // namespace quillora::session
