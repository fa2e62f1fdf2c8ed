/*
 * Opens a database file in a temporary folder and gives tests short ways to read its upload queue
 * and to build download operations.
 */
#include "local_store_fixture.h"

#include <QCoreApplication>
#include <QTest>

namespace quillora::local::testing {

TempDatabase::TempDatabase(const Schema& schema)
{
    reopen(schema);
}

void TempDatabase::reopen(const Schema& schema)
{
    // The old handle is closed first, so the same file is not open twice while it is reopened with
    // another schema.
    db.reset();
    db = std::make_unique<Database>(path(), schema);
    run(db->waitForReady());
}

QList<std::pair<qint64, QString>> queueRows(Database& db)
{
    QList<std::pair<qint64, QString>> rows;
    for (const auto& row : run(db.getAll(QStringLiteral("SELECT tx_id, data FROM ps_crud ORDER BY id"))))
        rows.append({row[u"tx_id"].toLongLong(), row[u"data"].toString()});
    return rows;
}

DownloadOp downloadPut(const QString& table, const QString& id, const QByteArray& json)
{
    return DownloadOp {DownloadOp::Kind::put, table, id, json};
}

} // namespace quillora::local::testing
