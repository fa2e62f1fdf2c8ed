#pragma once

#include "quillora_domain/grading/term_result.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace quillora::reportcards {

// One pupil's line of a class's results.
struct ReportRow {
    QString studentId;
    QString fullName;
    grading::TermResult result;
    int position = 0; // 0 for a pupil without a general average
    int classSize = 0; // pupils of the class with a general average
};

// A workflow step that the card's status does not allow: statuses only move forward, and a card is released
// only together with its stored file.
class ReportWorkflowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The report card records of the local store (`report_card`): one row per pupil and term, whose id is derived
// from the school, the pupil and the term so that two devices, or two presses, never make two rows. Statuses in
// order: "draft" (no row), "issued", "vp_signed", "signed", "released". Database errors rise to the caller.
class ReportRepository {
public:
    // The class's term results, by position (unranked pupils first).
    QCoro::Task<QList<ReportRow>> computeClass(QString schoolId, QString classId, QString termId) const;
    // "draft" without a row.
    QCoro::Task<QString> reportCardStatus(QString studentId, QString termId) const;
    // Moves the card by "issue", "sign_vp" or "sign_principal" (any other text issues), refreshing its general
    // average and position; the signer and the signing time are written with a signer. A step backwards, and
    // "release" (see release()), throw ReportWorkflowError and write nothing.
    QCoro::Task<> advanceReportCard(QString action, ReportRow row, QString schoolId, QString termId,
        std::optional<QString> signerPersonId = std::nullopt) const;
    // Releases a signed card whose file is stored at `pdfPath`: status and path in one write. Throws
    // ReportWorkflowError for a card that is not signed.
    QCoro::Task<> release(QString studentId, QString termId, QString pdfPath) const;

    // The id of the row of a pupil and term.
    static QString cardId(const QString& schoolId, const QString& studentId, const QString& termId);
    // The position of a status in the workflow; -1 for an unknown one.
    static int statusOrder(const QString& status);
};

} // namespace quillora::reportcards
