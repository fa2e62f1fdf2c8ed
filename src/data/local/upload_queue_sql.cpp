/*
 * Builds the SQL text by which SQLite itself records local writes: a queue table, a one-row
 * counter table, and triggers that describe each changed row as JSON. Only strings are produced
 * here and nothing is run. The trigger text calls ps_crud_enabled() and ps_tx_id(), which are not
 * built into SQLite, so a connection must have both registered before a write fires these
 * triggers.
 */
#include "data/local/upload_queue_sql.h"

using namespace Qt::StringLiterals;

namespace quillora::local::detail {
namespace {

// The JSON object of the columns for which `condition` holds: `,"name":value` pieces without the leading comma.
QString columnsObject(const TableSpec& table, const QString& condition)
{
    QStringList pieces;
    for (const auto& column : table.columns) {
        const QString value = u"NEW."_s + quoteIdentifier(column.name);
        // Each piece brings its own leading comma, because which columns pass the condition is
        // known only when the trigger runs. Every `$` in the condition becomes the quoted column
        // name.
        pieces.append(u"CASE WHEN "_s + QString(condition).replace(u"$"_s, quoteIdentifier(column.name))
            + u" THEN ',\""_s + column.name + u"\":' || json_quote("_s + value + u") ELSE '' END"_s);
    }
    // Starting at character 2 drops the first comma: `,"a":1,"b":2` becomes `{"a":1,"b":2}`. When
    // no column passes, the result is `{}`.
    return u"'{' || substr("_s + (pieces.isEmpty() ? u"''"_s : pieces.join(u" || "_s)) + u", 2) || '}'"_s;
}

QString queueInsert(const TableSpec& table, const QString& op, const QString& dataExpression, const QString& idSource)
{
    // Deleting the row with the text id `a1` from a table `notes` queues
    // `{"op":"DELETE","id":"a1","type":"notes"}`.
    QString data = u"'{\"op\":\""_s + op + u"\",\"id\":' || json_quote("_s + idSource + u".id) || ',\"type\":\""_s
        + table.name + u"\"'"_s;
    if (!dataExpression.isEmpty())
        data += u" || ',\"data\":' || "_s + dataExpression;
    data += u" || '}'"_s;
    // Only the first queued write of a transaction changes ps_tx: with id 7 it sets current_tx to
    // 7 and next_tx to 8, and later writes find 7 already there. IS NOT also matches the initial
    // NULL, which `<>` would not.
    return u"UPDATE ps_tx SET current_tx = ps_tx_id(), next_tx = ps_tx_id() + 1 "
           "WHERE id = 1 AND current_tx IS NOT ps_tx_id();\n"_s
        + u"INSERT INTO ps_crud (data, tx_id) VALUES ("_s + data + u", ps_tx_id());"_s;
}

QString triggerName(const TableSpec& table, QStringView kind)
{
    return quoteIdentifier(uploadQueueTriggerPrefix.toString() + kind.toString() + u'_' + table.name);
}

} // namespace

QStringList uploadQueueTableStatements()
{
    // OR IGNORE keeps the counters of an existing row 1 when these statements run again.
    return {
        u"CREATE TABLE IF NOT EXISTS ps_crud (id INTEGER PRIMARY KEY AUTOINCREMENT, data TEXT, tx_id INTEGER)"_s,
        u"CREATE TABLE IF NOT EXISTS ps_tx (id INTEGER PRIMARY KEY NOT NULL, current_tx INTEGER, next_tx INTEGER)"_s,
        u"INSERT OR IGNORE INTO ps_tx (id, current_tx, next_tx) VALUES (1, NULL, 1)"_s,
    };
}

QStringList uploadQueueTriggerStatements(const TableSpec& table)
{
    const QString name = quoteIdentifier(table.name);
    QStringList changed;
    for (const auto& column : table.columns)
        changed.append(u"NEW."_s + quoteIdentifier(column.name) + u" IS NOT OLD."_s + quoteIdentifier(column.name));
    // IS NOT counts a change to or from NULL. Without columns the condition is 0, which keeps the
    // WHEN clause valid and queues no update.
    const QString anyChange = changed.isEmpty() ? u"0"_s : changed.join(u" OR "_s);

    // A put leaves out NULL columns, while a patch carries a column that was cleared as null. The
    // id guard does not ask ps_crud_enabled(), so it also refuses id changes on connections that
    // do not queue.
    return {
        u"CREATE TRIGGER "_s + triggerName(table, u"insert") + u" AFTER INSERT ON "_s + name
            + u" WHEN ps_crud_enabled() BEGIN\n"_s
            + queueInsert(table, u"PUT"_s, columnsObject(table, u"NEW.$ IS NOT NULL"_s), u"NEW"_s) + u"\nEND"_s,
        u"CREATE TRIGGER "_s + triggerName(table, u"update") + u" AFTER UPDATE ON "_s + name
            + u" WHEN ps_crud_enabled() AND ("_s + anyChange + u") BEGIN\n"_s
            + queueInsert(table, u"PATCH"_s, columnsObject(table, u"NEW.$ IS NOT OLD.$"_s), u"NEW"_s) + u"\nEND"_s,
        u"CREATE TRIGGER "_s + triggerName(table, u"delete") + u" AFTER DELETE ON "_s + name
            + u" WHEN ps_crud_enabled() BEGIN\n"_s + queueInsert(table, u"DELETE"_s, {}, u"OLD"_s) + u"\nEND"_s,
        u"CREATE TRIGGER "_s + triggerName(table, u"id_guard") + u" BEFORE UPDATE OF id ON "_s + name
            + u" WHEN NEW.id IS NOT OLD.id BEGIN SELECT RAISE(ABORT, 'the id of a "_s + table.name
            + u" row cannot change'); END"_s,
    };
}

} // namespace quillora::local::detail
