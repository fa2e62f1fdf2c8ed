// Rules on what rows hold and what they leave behind, the same for every writer.
#include "catalog/catalog.h"
#include "db/database.h"
#include "policy/policy.h"
#include "policy/report_template_rules.h"
#include "quillora_domain/people/gender.h"

#include <cmath>
#include <set>

namespace quillora::backend {

namespace {

// The classes the rows stand for: a class itself, or every class of a level.
std::optional<std::string> classesOf(SqlDialect dialect, const std::string& table)
{
    if (table == "sub_class")
        return "SELECT id FROM sub_class WHERE rowid" + inIntegerList(dialect, "?1");
    if (table == "level")
        return "SELECT c.id FROM sub_class c JOIN level l ON l.id = c.level_id WHERE l.rowid"
            + inIntegerList(dialect, "?1");
    return std::nullopt;
}

// The offerings the rows stand for: an offering itself, or every offering of a subject.
std::optional<std::string> offeringsOf(SqlDialect dialect, const std::string& table)
{
    if (table == "subject_offering")
        return "SELECT id FROM subject_offering WHERE rowid" + inIntegerList(dialect, "?1");
    if (table == "subject")
        return "SELECT o.id FROM subject_offering o JOIN subject s ON s.id = o.subject_id WHERE s.rowid"
            + inIntegerList(dialect, "?1");
    return std::nullopt;
}

bool any(Connection& connection, const std::string& sql, const std::string& rowids)
{
    return connection.scalar("SELECT 1 WHERE EXISTS (" + sql + ")", {SqlValue(rowids)}).has_value();
}

} // namespace

bool Policy::acceptsValue(const TableDef& table, const std::string& column, const SqlValue& value) const
{
    if (!reportTemplateValueAccepted(table.name, column, value))
        return false;
    // A coefficient weighs a subject's marks in every average: zero or less would break them all. NULL counts
    // as 1.
    if (table.name == "subject" && column == "coefficient") {
        if (std::holds_alternative<std::monostate>(value))
            return true;
        if (const auto* integer = std::get_if<std::int64_t>(&value))
            return *integer > 0;
        const auto* real = std::get_if<double>(&value);
        return real && std::isfinite(*real) && *real > 0;
    }
    // A staff payment has an amount (of the domain of amounts, policy/column_domains.h), at one of the workflow's
    // statuses, by one of the methods.
    if (table.name == "staff_payment" && column == "amount")
        return !std::holds_alternative<std::monostate>(value);
    if (table.name == "staff_payment" && (column == "status" || column == "method")) {
        if (std::holds_alternative<std::monostate>(value))
            return column == "method";
        const auto* text = std::get_if<std::string>(&value);
        static const std::set<std::string> statuses = {"requested", "approved", "rejected", "paid"};
        static const std::set<std::string> methods = {"transfer", "mobile", "cash", "cheque"};
        return text && (column == "status" ? statuses : methods).count(*text) > 0;
    }
    return true;
}

SqlValue Policy::keptValue(const TableDef& table, const std::string& column, SqlValue value)
{
    const bool gender = (table.name == "student" && column == "gender") || (table.name == "person" && column == "sex");
    if (const auto* text = std::get_if<std::string>(&value); gender && text) {
        if (const auto stored = domain::people::storedGenderOf(QString::fromStdString(*text)))
            return stored->toStdString();
    }
    return value;
}

std::optional<std::string> Policy::deleteBlocker(
    Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids) const
{
    if (rowids.empty())
        return std::nullopt;
    std::string list = "[";
    for (std::size_t i = 0; i < rowids.size(); ++i)
        list += (i ? "," : "") + std::to_string(rowids[i]);
    list += "]";
    const SqlDialect dialect = connection.dialect();
    if (table.name == "student") {
        for (const char* records : {"mark", "report_card", "payment", "attendance_record", "class_attendance_record"}) {
            if (any(connection,
                    std::string("SELECT 1 FROM ") + records + " WHERE student_id IN (SELECT id FROM student WHERE rowid"
                        + inIntegerList(dialect, "?1") + ")",
                    list))
                return std::string("student_has_records");
        }
        return std::nullopt;
    }
    if (const auto classes = classesOf(dialect, table.name)) {
        const std::string in = " IN (" + *classes + ")";
        if (any(connection, "SELECT 1 FROM student WHERE status = 'enrolled' AND current_sub_class_id" + in, list))
            return std::string("has_pupils");
        if (any(connection,
                "SELECT 1 FROM mark m JOIN assessment a ON a.id = m.assessment_id JOIN subject_offering o "
                "ON o.id = a.subject_offering_id WHERE o.sub_class_id"
                    + in,
                list))
            return std::string("has_marks");
        if (any(connection, "SELECT 1 FROM class_attendance_record WHERE sub_class_id" + in, list))
            return std::string("has_lesson_registers");
        return std::nullopt;
    }
    // A sequence with assessments: deleting it would leave them, and their marks, without the sequence they
    // count in.
    if (table.name == "sequence"
        && any(connection,
            "SELECT 1 FROM assessment a JOIN sequence s ON s.id = a.sequence_id WHERE s.rowid"
                + inIntegerList(dialect, "?1"),
            list))
        return std::string("has_tests");
    if (const auto offerings = offeringsOf(dialect, table.name)) {
        if (any(connection,
                std::string("SELECT 1 FROM mark m JOIN assessment a ON a.id = m.assessment_id "
                            "WHERE a.subject_offering_id IN (")
                    + *offerings + ")",
                list))
            return std::string("has_marks");
    }
    return std::nullopt;
}

} // namespace quillora::backend
