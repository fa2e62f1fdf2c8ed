#pragma once

#include "data/local/row.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <exception>

namespace quillora::local {

class Database;

// A statement that is run again whenever a table it reads (or one of its trigger tables) changes by a
// committed transaction or an applied download. The first run starts as soon as the event loop runs; every
// run ends in exactly one of the two signals. Deleting the object stops it.
class LiveQuery : public QObject {
    Q_OBJECT
public:
    ~LiveQuery() override;

    const QString& sql() const { return m_sql; }
    const Params& params() const { return m_params; }

    // The latest result; empty until the first successful run.
    bool hasResult() const { return m_hasResult; }
    const ResultSet& result() const { return m_result; }
    // The failure of the latest run, or null when it succeeded (or has not run yet).
    std::exception_ptr error() const { return m_error; }
    // The tables whose changes re-run the statement (lower case), known after the first run.
    const QSet<QString>& tables() const { return m_tables; }

Q_SIGNALS:
    void resultReady(const quillora::local::ResultSet& rows);
    void errorOccurred(std::exception_ptr error);

private:
    friend class Database;
    LiveQuery(Database* database, QString sql, Params params, const QStringList& triggerTables);

    void schedule();
    void deliver(ResultSet rows, QSet<QString> readTables);
    void fail(std::exception_ptr error);

    QPointer<Database> m_database;
    QString m_sql;
    Params m_params;
    QSet<QString> m_triggerTables;
    QSet<QString> m_tables;
    ResultSet m_result;
    bool m_hasResult = false;
    std::exception_ptr m_error;
    bool m_runPending = false;
};

} // namespace quillora::local
