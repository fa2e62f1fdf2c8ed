/*
 * Turns the JSON text of `ps_crud` rows into typed writes and removes the writes of a finished
 * transaction from the queue. Parsing throws on a text it cannot use, and completing deletes by
 * row id.
 */
#include "data/local/crud.h"

#include "data/local/database.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace quillora::local {

QString updateTypeName(UpdateType type)
{
    switch (type) {
    case UpdateType::patch:
        return u"patch"_s;
    case UpdateType::delete_:
        return u"delete"_s;
    case UpdateType::put:
        break;
    }
    return u"put"_s;
}

CrudEntry parseCrudEntry(qint64 clientId, qint64 transactionId, const QString& data)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    const QJsonObject object = document.object();
    const QString op = object.value(u"op").toString();
    CrudEntry entry {clientId, transactionId, UpdateType::put, object.value(u"type").toString(),
        object.value(u"id").toString(), std::nullopt};
    // PUT is the preset; an unknown operation is marked as a parse error, so that the one check
    // below rejects it too.
    if (op == u"PATCH")
        entry.op = UpdateType::patch;
    else if (op == u"DELETE")
        entry.op = UpdateType::delete_;
    else if (op != u"PUT")
        error.error = QJsonParseError::IllegalValue;
    if (error.error != QJsonParseError::NoError || !document.isObject() || entry.table.isEmpty())
        throw DatabaseError(SQLITE_CORRUPT, u"queued write %1 is not readable: %2"_s.arg(clientId).arg(data));
    if (const auto opData = object.value(u"data"); opData.isObject())
        entry.opData = opData.toObject().toVariantMap();
    return entry;
}

CrudTransaction::CrudTransaction(Database* database, qint64 transactionId, std::vector<CrudEntry> crud)
    : m_database(database)
    , m_transactionId(transactionId)
    , m_crud(std::move(crud))
{
}

namespace {
[[noreturn]] void throwClosed()
{
    throw DatabaseStateError("the database of this upload transaction is closed");
}
} // namespace

QCoro::Task<> CrudTransaction::complete() const
{
    // The pointer turns null when the database is destroyed, which can happen while an upload is
    // under way.
    if (!m_database)
        throwClosed();
    if (m_crud.empty())
        co_return;
    // The writes are ordered oldest first, so the last has the highest id. For ids 4, 5 and 6
    // everything up to 6 goes, and a later write 7 stays queued.
    const Params params {m_crud.back().clientId};
    co_await m_database->execute(u"DELETE FROM ps_crud WHERE id <= ?"_s, params);
}

} // namespace quillora::local
