/*
 * Runs report card statements against the local PowerSync database and builds the placeholder
 * lists for their IN clauses.
 */
#include "features/reportcards/data/report_reads.h"

#include "data/local/power_sync_db.h"

#include <QStringList>

namespace quillora::reportcards {

QCoro::Task<local::ResultSet> ReportReads::getAll(QString sql, local::Params params) const
{
    auto task = local::powerSyncDb->getAll(std::move(sql), std::move(params));
    co_return co_await task;
}

const ReportReads& localReportReads()
{
    static const ReportReads reads;
    return reads;
}

QString placeholders(qsizetype count)
{
    // Three values give "?,?,?"; a count of zero gives an empty string.
    return QStringList(count, QStringLiteral("?")).join(u',');
}

} // namespace quillora::reportcards
