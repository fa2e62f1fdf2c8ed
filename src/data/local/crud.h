#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace quillora::local {

class Database;

// The operation of a queued write, in this order.
enum class UpdateType { put, patch, delete_ };

// "put", "patch" or "delete".
QString updateTypeName(UpdateType type);

// One queued local write.
struct CrudEntry {
    qint64 clientId = 0; // the `ps_crud` row id
    qint64 transactionId = 0; // the `tx_id` shared by the writes of one local transaction
    UpdateType op = UpdateType::put;
    QString table;
    QString id;
    // The whole row without `id` for a put (columns that are not null), the changed columns for a patch
    // (a cleared column as a null value), none for a delete.
    std::optional<QVariantMap> opData;

    friend bool operator==(const CrudEntry&, const CrudEntry&) = default;
};

// The writes of one local transaction, oldest first. complete() removes them from the queue.
class CrudTransaction {
public:
    CrudTransaction(Database* database, qint64 transactionId, std::vector<CrudEntry> crud);

    qint64 transactionId() const { return m_transactionId; }
    const std::vector<CrudEntry>& crud() const { return m_crud; }

    QCoro::Task<> complete() const;

private:
    QPointer<Database> m_database;
    qint64 m_transactionId;
    std::vector<CrudEntry> m_crud;
};

// Parses the `data` text of a `ps_crud` row; throws DatabaseError when it is not a queued write.
CrudEntry parseCrudEntry(qint64 clientId, qint64 transactionId, const QString& data);

} // namespace quillora::local
