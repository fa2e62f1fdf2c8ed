#pragma once

#include "quillora_domain/reportcards/report_card_parts.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::local {
class Row;
}

// The single-row and per-pupil loads of the report document builder.
namespace quillora::reportcards {

class ReportReads;

// A "YYYY-MM-DD" text (a longer timestamp read by its date part); none when missing or unparsable.
std::optional<QDate> dateFrom(const QVariant& value);

QCoro::Task<std::optional<ReportTerm>> loadTerm(const ReportReads& reads, QString termId);
// The sequence term: the term with the sequence's name, when the sequence has one.
QCoro::Task<std::optional<ReportTerm>> loadSequenceTerm(
    const ReportReads& reads, QString termId, std::optional<QString> sequenceId);
// The year span of an annual card: the anchor's id, the year label as name, the first term's start and the last
// term's end; the anchor as loaded when any of the three terms is missing.
QCoro::Task<std::optional<ReportTerm>> loadYearSpan(const ReportReads& reads, QList<QString> termIds, QString anchorId);
QCoro::Task<std::optional<ReportSchool>> loadSchool(const ReportReads& reads, QString schoolId);
QCoro::Task<std::optional<ReportClassPlacement>> loadPlacement(const ReportReads& reads, QString classId);

// Register and disciplinary records of the pupils between the term's dates, both included; empty without
// pupils or without both dates.
QCoro::Task<QHash<QString, ReportAttendance>> loadAttendance(
    const ReportReads& reads, QList<QString> pupilIds, ReportTerm term);
QCoro::Task<QHash<QString, ReportConduct>> loadConduct(
    const ReportReads& reads, QList<QString> pupilIds, ReportTerm term);

} // namespace quillora::reportcards
