/*
 * Fills in missing enrolment rows from the students' current classes with one INSERT ... SELECT,
 * and runs that same statement for all students as a data migration. runDataMigrations looks each
 * migration up by name in qs_data_migration and skips those already recorded.
 */
#include "enrolment/current_enrolment.h"

#include "db/database.h"

namespace quillora::backend {

namespace {

// The NOT EXISTS test makes a repeated run add nothing for students already enrolled. If a school
// has several current years, the one that starts last is taken.
const char* const enrolFromClass
    = "INSERT INTO enrolment (school_id, student_id, academic_year_id, level_id, sub_class_id, status, is_current) "
      "SELECT s.school_id, s.id, (SELECT y.id FROM academic_year y WHERE y.school_id = s.school_id "
      "AND y.is_current = 1 ORDER BY y.starts_on DESC LIMIT 1), sc.level_id, sc.id, 'active', 1 "
      "FROM student s JOIN sub_class sc ON sc.id = s.current_sub_class_id AND sc.school_id = s.school_id "
      "WHERE NOT EXISTS (SELECT 1 FROM enrolment e WHERE e.student_id = s.id) AND (?1 IS NULL OR s.id = ?1)";

struct DataMigration {
    // The key stored in qs_data_migration: renaming an entry makes it run again.
    const char* name;
    void (*run)(Connection& connection);
};

const DataMigration migrations[] = {
    {"enrolment_from_current_class", [](Connection& connection) { enrolFromCurrentClass(connection); }},
};

} // namespace

int enrolFromCurrentClass(Connection& connection, const std::optional<std::string>& studentId)
{
    const SqlValue pupil = studentId ? SqlValue(*studentId) : SqlValue();
    Statement insert = connection.prepare(enrolFromClass);
    insert.bind(1, pupil).run();
    return int(connection.changes());
}

void runDataMigrations(Connection& connection)
{
    connection.exec("CREATE TABLE IF NOT EXISTS qs_data_migration (name TEXT PRIMARY KEY NOT NULL, "
                    "ran_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now')))");
    for (const DataMigration& migration : migrations) {
        if (connection.scalar("SELECT 1 FROM qs_data_migration WHERE name = ?1", {std::string(migration.name)}))
            continue;
        // Recorded only after it has run, so a migration that throws is not marked as done.
        migration.run(connection);
        connection.prepare("INSERT INTO qs_data_migration (name) VALUES (?1)")
            .bind(1, std::string(migration.name))
            .run();
    }
}

} // namespace quillora::backend
