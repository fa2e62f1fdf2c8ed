#include "features/discipline/data/discipline_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "features/auth/data/person_records.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace quillora::discipline {

namespace {

using repositories::optionalText;
using repositories::textOrNull;

const QString actionsQuery
    = u"SELECT d.*, TRIM(s.first_name || ' ' || s.last_name) AS student_name, r.full_name AS reporter, "
      "x.full_name AS sanctioner FROM disciplinary_action d JOIN student s ON s.id = d.student_id "
      "LEFT JOIN person r ON r.id = d.reported_by LEFT JOIN person x ON x.id = d.sanctioned_by "
      "WHERE d.school_id = ? ORDER BY d.occurred_on DESC, d.created_at IS NULL, d.created_at DESC"_s;

QString textOr(const local::Row& row, QStringView column, const QString& fallback)
{
    const QVariant value = row[column];
    return value.isNull() ? fallback : value.toString();
}

DisciplinaryAction actionOf(const local::Row& row)
{
    DisciplinaryAction action;
    action.id = row[u"id"].toString();
    action.studentId = row[u"student_id"].toString();
    action.studentName = textOr(row, u"student_name", {});
    action.category = textOr(row, u"category", {});
    action.description = textOr(row, u"description", {});
    action.severity = textOr(row, u"severity", u"minor"_s);
    action.status = textOr(row, u"status", u"reported"_s);
    action.occurredOn = textOr(row, u"occurred_on", {});
    const QString reporter = textOr(row, u"reporter", {}).trimmed();
    action.reporterName = reporter.isEmpty() ? u"Staff"_s : reporter;
    action.sanction = optionalText(row[u"sanction"]);
    if (const auto sanctioner = optionalText(row[u"sanctioner"]))
        action.sanctionerName = sanctioner->trimmed();
    return action;
}

// The device's local time without a zone, with milliseconds (and microseconds where the clock has them).
QString localStamp()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

} // namespace

state::Stream<QList<DisciplinaryAction>> DisciplineRepository::watchActions(QString schoolId) const
{
    return state::liveStream(local::powerSyncDb->watch(actionsQuery, {std::move(schoolId)}))
        .map([](const local::ResultSet& rows) {
            QList<DisciplinaryAction> actions;
            actions.reserve(rows.size());
            for (const local::Row& row : rows)
                actions.append(actionOf(row));
            return actions;
        });
}

QCoro::Task<> DisciplineRepository::report(Report report) const
{
    const local::Params params {report.schoolId, report.studentId, textOrNull(report.subClassId), report.category,
        report.description, report.severity, textOrNull(report.reportedBy), report.occurredOn};
    co_await local::powerSyncDb->execute(
        u"INSERT INTO disciplinary_action (id, school_id, student_id, sub_class_id, category, description, severity, "
        "status, reported_by, occurred_on, version) VALUES (uuid(), ?, ?, ?, ?, ?, ?, 'reported', ?, ?, 0)"_s,
        params);
}

QCoro::Task<> DisciplineRepository::sanction(QString actionId, QString text, std::optional<QString> sanctionedBy) const
{
    const local::Params params {text, textOrNull(sanctionedBy), localStamp(), actionId};
    co_await local::powerSyncDb->execute(u"UPDATE disciplinary_action SET status = 'sanctioned', sanction = ?, "
                                         "sanctioned_by = ?, sanctioned_at = ? WHERE id = ?"_s,
        params);
}

QCoro::Task<> DisciplineRepository::setStatus(QString actionId) const
{
    const local::Params params {actionId};
    co_await local::powerSyncDb->execute(u"UPDATE disciplinary_action SET status = 'dismissed' WHERE id = ?"_s, params);
}

QCoro::Task<QList<StudentPick>> DisciplineRepository::searchStudents(QString schoolId, QString query) const
{
    const QString pattern = u"%"_s + query.trimmed() + u"%"_s;
    const local::Params params {schoolId, pattern, pattern, pattern};
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(
        u"SELECT id, first_name, last_name, current_sub_class_id FROM student WHERE school_id = ? AND "
        "(first_name LIKE ? OR last_name LIKE ? OR student_code LIKE ?) ORDER BY last_name, first_name LIMIT 30"_s,
        params);
    QList<StudentPick> picks;
    for (const local::Row& row : rows) {
        const QString name = (textOr(row, u"first_name", {}) + u" "_s + textOr(row, u"last_name", {})).trimmed();
        picks.append({row[u"id"].toString(), name, optionalText(row[u"current_sub_class_id"])});
    }
    co_return picks;
}

QCoro::Task<std::optional<QString>> DisciplineRepository::personIdForAuth(QString userId) const
{
    return auth::personIdOf(std::move(userId));
}

} // namespace quillora::discipline
