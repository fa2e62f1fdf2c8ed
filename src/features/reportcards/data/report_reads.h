#pragma once

#include "data/local/row.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace quillora::reportcards {

// The reads of the report card code: every statement goes through here, so that a test can count them.
class ReportReads {
public:
    virtual ~ReportReads() = default;
    // All rows of the statement; errors rise to the caller.
    virtual QCoro::Task<local::ResultSet> getAll(QString sql, local::Params params) const;
};

// The reads of the local database (powerSyncDb), shared by every builder that is given no other.
const ReportReads& localReportReads();

// "?" once per value, joined by ",", for an "IN (" list.
QString placeholders(qsizetype count);

} // namespace quillora::reportcards
