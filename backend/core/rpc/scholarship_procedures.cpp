// org_top_students: an approved organisation reads the best results of a school that takes part in its programmes.
#include "db/database.h"
#include "rest/pg_error.h"
#include "rpc/rpc_registry.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace quillora::backend {

namespace {

constexpr int topStudentsMost = 10;

// Each pupil's latest released report card of the school counts once, best general average first; the answer
// names nobody: a rank (pupils of one average share it), the average and the level the pupil is in.
RpcResult orgTopStudents(RpcCall& call)
{
    Connection& connection = call.connection;
    const bool approved = call.caller.signedIn()
        && connection.scalar(
            "SELECT 1 FROM organization WHERE auth_user_id = ?1 AND status = 'approved'", {call.caller.uid});
    if (!approved)
        throw PgError("42501", "permission denied for function org_top_students");
    const std::string school = call.arguments.value(QLatin1String("p_school")).toString().toStdString();
    const int asked = call.arguments.value(QLatin1String("p_limit")).toInt(topStudentsMost);
    const int limit = std::clamp(asked, 0, topStudentsMost);
    QJsonArray rows;
    if (limit == 0 || !connection.scalar("SELECT 1 FROM school WHERE id = ?1 AND accepts_org_programs = 1", {school}))
        return QJsonValue(rows);
    Statement statement = connection.prepare(
        "SELECT rc.general_average, l.name FROM report_card rc JOIN student p ON p.id = rc.student_id "
        "LEFT JOIN sub_class sc ON sc.id = p.current_sub_class_id LEFT JOIN level l ON l.id = sc.level_id "
        "WHERE rc.school_id = ?1 AND p.school_id = ?1 AND rc.status = 'released' AND rc.general_average IS NOT NULL "
        "AND NOT EXISTS (SELECT 1 FROM report_card later WHERE later.student_id = rc.student_id "
        "AND later.school_id = rc.school_id AND later.status = 'released' AND later.general_average IS NOT NULL "
        "AND (later.created_at > rc.created_at OR (later.created_at = rc.created_at AND later.id > rc.id))) "
        "ORDER BY rc.general_average DESC, rc.id LIMIT ?2");
    statement.bindAll({school, SqlValue(std::int64_t(limit))});
    int place = 0;
    int rank = 0;
    double previous = 0;
    while (statement.step()) {
        ++place;
        const double average = statement.real(0);
        if (place == 1 || average != previous)
            rank = place;
        previous = average;
        QJsonObject row {{QLatin1String("rank"), rank}, {QLatin1String("general_average"), average}};
        row.insert(QLatin1String("level_name"),
            statement.isNull(1) ? QJsonValue() : QJsonValue(QString::fromStdString(statement.text(1))));
        rows.append(row);
    }
    return QJsonValue(rows);
}

} // namespace

void registerScholarshipProcedures(RpcRegistry& registry)
{
    registry.add({"org_top_students", {"p_school", "p_limit"}, {"p_school"}, false, &orgTopStudents});
}

} // namespace quillora::backend
