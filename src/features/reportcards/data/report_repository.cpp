/*
 * Turns the documents built for a class into ranked rows, and moves a pupil's report_card row
 * through its workflow. Both writing methods look the row up by pupil and term and change it
 * inside one write transaction, so the status they check is the one they replace. Their checks
 * come before the first write, so a refused step has changed nothing when it throws. A missing row
 * is treated as a draft throughout.
 */
#include "features/reportcards/data/report_repository.h"

#include "core/async/clock.h"
#include "data/local/power_sync_db.h"
#include "features/reportcards/data/report_document_builder.h"

#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {
namespace {

// The order of this list is the workflow: statusOrder returns an index into it, so moving or
// inserting an entry changes which steps count as backwards.
const QStringList statuses {u"draft"_s, u"issued"_s, u"vp_signed"_s, u"signed"_s, u"released"_s};

QString statusFor(const QString& action)
{
    if (action == u"sign_vp")
        return u"vp_signed"_s;
    if (action == u"sign_principal")
        return u"signed"_s;
    if (action == u"release")
        return u"released"_s;
    return u"issued"_s;
}

// A missing row and a null status both read as "draft", the lowest known status, so callers need
// no separate case for a card not yet stored.
QString statusOf(const std::optional<local::Row>& row)
{
    return row && !(*row)[u"status"].isNull() ? (*row)[u"status"].toString() : u"draft"_s;
}

} // namespace

QCoro::Task<QList<ReportRow>> ReportRepository::computeClass(QString schoolId, QString classId, QString termId) const
{
    // No image source is passed, because the rows use only the pupil, the term result and the
    // placement.
    const ReportDocumentBuilder builder;
    auto task = builder.buildClass(schoolId, classId, termId);
    const QList<ReportCardDocument> documents = co_await task;
    QList<ReportRow> rows;
    rows.reserve(documents.size());
    for (const ReportCardDocument& document : documents) {
        rows.append({document.student.id, document.student.fullName(), document.termResult(), document.placement.rank,
            document.placement.classSize});
    }
    // Stability keeps the builder's last-name order among equal positions: 2, 0, 1, 0 becomes 0,
    // 0, 1, 2 with the two unranked pupils still in name order.
    std::stable_sort(
        rows.begin(), rows.end(), [](const ReportRow& a, const ReportRow& b) { return a.position < b.position; });
    co_return rows;
}

QCoro::Task<QString> ReportRepository::reportCardStatus(QString studentId, QString termId) const
{
    auto task = local::powerSyncDb->getOptional(
        u"SELECT status FROM report_card WHERE student_id = ? AND term_id = ? LIMIT 1"_s, {studentId, termId});
    const std::optional<local::Row> row = co_await task;
    co_return statusOf(row);
}

QCoro::Task<> ReportRepository::advanceReportCard(
    QString action, ReportRow row, QString schoolId, QString termId, std::optional<QString> signerPersonId) const
{
    const QString status = statusFor(action);
    if (status == u"released")
        throw ReportWorkflowError("A card is released only together with its stored file");
    // Stays empty for a plain issue. Otherwise it starts with a comma so that it can directly
    // follow "position = ?" in the update, and its two placeholders match the order of
    // signerValues.
    QString signerClause;
    local::Params signerValues;
    // A signature always records when it was made; who made it is the signer given, else the server's caller.
    if (action == u"sign_vp" || action == u"sign_principal") {
        signerClause = action == u"sign_vp" ? u", vp_signed_by = ?, vp_signed_at = ?"_s
                                            : u", principal_signed_by = ?, principal_signed_at = ?"_s;
        // Without a signer the name column is bound as null while the time is still set. The UTC
        // text with milliseconds is the format that timeFrom in report_signatures.cpp parses.
        signerValues = {signerPersonId ? QVariant(*signerPersonId) : QVariant(),
            async::clock().now().toUTC().toString(Qt::ISODateWithMs)};
    }
    const QString id = cardId(schoolId, row.studentId, termId);
    auto task = local::powerSyncDb->writeTransaction([=](local::WriteContext& tx) -> QCoro::Task<> {
        auto lookup
            = tx.getOptional(u"SELECT id, status FROM report_card WHERE student_id = ? AND term_id = ? LIMIT 1"_s,
                {row.studentId, termId});
        const std::optional<local::Row> existing = co_await lookup;
        // With no row the card is a draft, so whatever statusFor returned is a step forward and no
        // order check is needed.
        if (!existing) {
            auto insert = tx.execute(u"INSERT OR IGNORE INTO report_card (id, school_id, student_id, term_id, "
                                     "general_average, position, status, version) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"_s,
                {id, schoolId, row.studentId, termId, row.result.generalAverage, row.position, status});
            co_await insert;
            if (signerClause.isEmpty())
                co_return;
            local::Params signing = signerValues;
            signing.append(id);
            // The insert carries no signer columns, so a first signature needs this second
            // statement. Dropping two characters turns ", vp_signed_by = ?, ..." into
            // "vp_signed_by = ?, ...", which can follow SET.
            auto sign = tx.execute(u"UPDATE report_card SET "_s + signerClause.mid(2) + u" WHERE id = ?"_s, signing);
            co_await sign;
            co_return;
        }
        // Only a lower index is refused. Issuing (1) a card at "vp_signed" (2) throws; signing
        // again as vice principal (2 against 2) passes and replaces signer and time; a principal
        // may sign (3) straight from "issued" (1).
        if (statusOrder(status) < statusOrder(statusOf(existing)))
            throw ReportWorkflowError("A report card's status only moves forward");
        // Bound in placeholder order: status, average, position, the signer values if there are
        // any, and the id last. The id is that of the row found, since the lookup goes by pupil
        // and term and not by cardId.
        local::Params values {status, row.result.generalAverage, row.position};
        values.append(signerValues);
        values.append((*existing)[u"id"]);
        auto update = tx.execute(u"UPDATE report_card SET status = ?, general_average = ?, position = ?"_s
                + signerClause + u" WHERE id = ?"_s,
            values);
        co_await update;
    });
    co_await task;
}

QCoro::Task<> ReportRepository::release(QString studentId, QString termId, QString pdfPath) const
{
    auto task = local::powerSyncDb->writeTransaction([=](local::WriteContext& tx) -> QCoro::Task<> {
        auto lookup = tx.getOptional(
            u"SELECT id, status FROM report_card WHERE student_id = ? AND term_id = ? LIMIT 1"_s, {studentId, termId});
        const std::optional<local::Row> existing = co_await lookup;
        const QString current = statusOf(existing);
        // A missing row reads as "draft" and throws here, so existing holds a row below. A card
        // already released passes, which lets its path be replaced.
        if (current != u"signed" && current != u"released")
            throw ReportWorkflowError("Only a signed report card can be released");
        auto update = tx.execute(
            u"UPDATE report_card SET status = 'released', pdf_path = ? WHERE id = ?"_s, {pdfPath, (*existing)[u"id"]});
        co_await update;
    });
    co_await task;
}

QString ReportRepository::cardId(const QString& schoolId, const QString& studentId, const QString& termId)
{
    // A version 5 UUID depends only on this namespace and the text hashed with it. Changing
    // either, even the separator, would give the same pupil and term a different id from the rows
    // already stored.
    static const QUuid space = QUuid::fromString(u"7f1c2a64-3b0e-4c55-9d1e-52a8a4c0e6b1"_s);
    return QUuid::createUuidV5(space, u"report_card|"_s + schoolId + u'|' + studentId + u'|' + termId)
        .toString(QUuid::WithoutBraces);
}

int ReportRepository::statusOrder(const QString& status)
{
    // A status outside the list gives -1 and so ranks below "draft".
    return int(statuses.indexOf(status));
}

} // namespace quillora::reportcards
