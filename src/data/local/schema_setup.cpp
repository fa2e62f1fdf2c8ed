/*
 * Moves a database file to the declared layout by comparing what SQLite reports about it with the
 * schema. applySchema() hashes the SQL the schema stands for and stops early if the file recorded
 * the same hash; otherwise it drops the queue triggers, aligns each table and its indexes, and
 * creates the triggers again. All of it is one transaction, so a failure leaves the file as it
 * was. nextUploadTransactionId() reads the queue tables, so it needs them to exist.
 */
#include "data/local/schema_setup.h"

#include "data/local/sqlite_connection.h"
#include "data/local/upload_queue_sql.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace quillora::local::detail {
namespace {

struct ExistingColumn {
    QString name;
    QString type;
    bool primaryKey;

    friend bool operator==(const ExistingColumn&, const ExistingColumn&) = default;
};

// The declaration in the shape that existingColumns() reads from the file, key first, so that a
// plain vector comparison finds differences in name, type, key and order.
std::vector<ExistingColumn> declaredColumns(const TableSpec& table)
{
    std::vector<ExistingColumn> columns {{idColumnName.toString(), u"TEXT"_s, true}};
    for (const auto& column : table.columns)
        columns.push_back({column.name, sqlTypeName(column.type), false});
    return columns;
}

std::vector<ExistingColumn> existingColumns(Connection& connection, const QString& table)
{
    std::vector<ExistingColumn> columns;
    // A table that does not exist yields no rows, and applySchema() takes the empty result as the
    // sign to create it.
    const auto rows = connection.run(u"SELECT name, type, pk FROM pragma_table_info(?)"_s, {table});
    for (const auto& row : rows)
        columns.push_back({row[u"name"].toString(), row[u"type"].toString().toUpper(), row[u"pk"].toInt() > 0});
    return columns;
}

// Moves the old table aside, creates the new one and copies the shared columns. It runs before the
// table's queue triggers are created, so the copied rows are not queued as local changes.
void rebuildTable(Connection& connection, const TableSpec& table, const std::vector<ExistingColumn>& existing)
{
    const QString old = quoteIdentifier(u"ps_rebuild_"_s + table.name);
    connection.exec(u"ALTER TABLE "_s + quoteIdentifier(table.name) + u" RENAME TO "_s + old);
    connection.exec(createTableStatement(table));
    QStringList shared;
    for (const auto& column : existing) {
        if (table.hasColumn(column.name))
            shared.append(quoteIdentifier(column.name));
    }
    if (!shared.isEmpty()) {
        const QString list = shared.join(u", "_s);
        // The new key refuses NULL, so rows without an id are left behind; of several rows with
        // one id, the last copied stays.
        connection.exec(u"INSERT OR REPLACE INTO "_s + quoteIdentifier(table.name) + u" ("_s + list + u") SELECT "_s
            + list + u" FROM "_s + old + u" WHERE id IS NOT NULL"_s);
    }
    // This also drops the old table's indexes, freeing their names for alignIndexes().
    connection.exec(u"DROP TABLE "_s + old);
}

void alignIndexes(Connection& connection, const TableSpec& table)
{
    // Describes each index as text to compare: class_att_class_date reads
    // "sub_class_id:0,on_date:0", where 0 is ascending. Origin 'c' limits this to indexes made by
    // CREATE INDEX; SQLite does not let the primary key's own index be dropped.
    const auto existing = connection.run(
        u"SELECT name, (SELECT group_concat(name || ':' || \"desc\", ',') FROM pragma_index_xinfo(il.name) "
        "WHERE key = 1) AS columns FROM pragma_index_list(?) AS il WHERE origin = 'c'"_s,
        {table.name});
    QStringList kept;
    for (const auto& row : existing) {
        const QString name = row[u"name"].toString();
        const auto declared = std::find_if(
            table.indexes.begin(), table.indexes.end(), [&](const IndexSpec& index) { return index.name == name; });
        QStringList columns;
        if (declared != table.indexes.end()) {
            for (const auto& column : declared->columns)
                columns.append(column.name + (column.ascending ? u":0"_s : u":1"_s));
        }
        if (declared != table.indexes.end() && columns.join(u',') == row[u"columns"].toString())
            kept.append(name);
        else
            connection.exec(u"DROP INDEX "_s + quoteIdentifier(name));
    }
    const QStringList statements = createIndexStatements(table);
    for (std::size_t i = 0; i < table.indexes.size(); ++i) {
        if (!kept.contains(table.indexes[i].name))
            connection.exec(statements.at(qsizetype(i)));
    }
}

// What the schema makes of a file, as one text: a file that recorded it last time needs nothing done.
QString schemaVersion(const Schema& schema)
{
    QStringList statements = uploadQueueTableStatements();
    for (const auto& table : schema.tables) {
        statements.append(createTableStatement(table));
        statements.append(createIndexStatements(table));
        if (!table.localOnly)
            statements.append(uploadQueueTriggerStatements(table));
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(statements.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

void applySchema(Connection& connection, const Schema& schema)
{
    const QString version = schemaVersion(schema);
    // Takes the write lock at once, so no other connection can change the file between the version
    // check and the writes.
    connection.exec(u"BEGIN IMMEDIATE"_s);
    try {
        connection.exec(
            u"CREATE TABLE IF NOT EXISTS ps_schema (id INTEGER PRIMARY KEY CHECK (id = 1), version TEXT)"_s);
        const auto stored = connection.run(u"SELECT version FROM ps_schema WHERE id = 1"_s, {});
        if (!stored.isEmpty() && stored.first()[u"version"].toString() == version) {
            connection.exec(u"COMMIT"_s);
            connection.clearStatementCache();
            return;
        }
        for (const auto& statement : uploadQueueTableStatements())
            connection.exec(statement);
        const auto triggers = connection.run(
            u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, length(?1)) = ?1"_s,
            {uploadQueueTriggerPrefix.toString()});
        for (const auto& row : triggers)
            connection.exec(u"DROP TRIGGER "_s + quoteIdentifier(row[u"name"].toString()));

        for (const auto& table : schema.tables) {
            const auto existing = existingColumns(connection, table.name);
            if (existing.empty())
                connection.exec(createTableStatement(table));
            else if (existing != declaredColumns(table))
                rebuildTable(connection, table, existing);
            alignIndexes(connection, table);
            if (!table.localOnly) {
                for (const auto& statement : uploadQueueTriggerStatements(table))
                    connection.exec(statement);
            }
        }
        // Written last and in the same transaction, so a version is recorded only together with
        // the layout it describes.
        connection.run(u"INSERT OR REPLACE INTO ps_schema (id, version) VALUES (1, ?)"_s, {version});
        connection.exec(u"COMMIT"_s);
    } catch (...) {
        // SQLite rolls back by itself on some errors. Another ROLLBACK would then fail and hide
        // the first exception.
        if (connection.inTransaction())
            connection.exec(u"ROLLBACK"_s);
        connection.clearStatementCache();
        throw;
    }
    connection.clearStatementCache();
}

qint64 nextUploadTransactionId(Connection& connection)
{
    // The larger of two sources wins: with next_tx 7 and a highest queued tx_id of 9 the result is
    // 10; with both missing it is 1.
    const auto rows = connection.run(u"SELECT max(coalesce((SELECT next_tx FROM ps_tx WHERE id = 1), 1), "
                                     "coalesce((SELECT max(tx_id) + 1 FROM ps_crud), 1)) AS next"_s,
        {});
    return rows.isEmpty() ? 1 : rows.first()[u"next"].toLongLong();
}

} // namespace quillora::local::detail
