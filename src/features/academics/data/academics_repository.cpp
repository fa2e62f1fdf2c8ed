/*
 * Runs the SQL behind the academics screens against the local database: subjects, the classes they
 * are taught in, levels, departments, exam settings, external results and student names. Reads
 * come either once, as tasks, or as streams that turn each result set of a watched query into a
 * fresh list; two streams hand on the raw rows instead. Changes that take several statements run
 * inside one write transaction, so they take effect together or not at all. Values are bound by
 * position, so each parameter list must follow the order of the question marks in its query.
 */
#include "features/academics/data/academics_repository.h"

#include "core/state/signal_stream.h"
#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"

#include <QHash>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::academics {

namespace {

using repositories::optionalText;
using repositories::textOrNull;

// The common start of both subject queries, whose FROM clauses must name the subject table s and
// the department table d. It has to stand above them: constants in one file are initialised in
// order of definition, and they are built from this one.
const QString subjectColumns
    = u"SELECT s.id, s.name, s.coefficient, s.language, s.department_id, d.name AS department_name"_s;

// Reads only the columns both subject queries share; the watchers fill in isElective or classes
// afterwards. A null coefficient or language leaves the value that SubjectRow starts with.
SubjectRow subjectOf(const local::Row& row)
{
    SubjectRow subject;
    subject.id = row[u"id"].toString();
    subject.name = row[u"name"].toString();
    if (const QVariant coefficient = row[u"coefficient"]; !coefficient.isNull())
        subject.coefficient = coefficient.toDouble();
    if (const QVariant language = row[u"language"]; !language.isNull())
        subject.language = language.toString();
    subject.departmentId = optionalText(row[u"department_id"]);
    subject.departmentName = optionalText(row[u"department_name"]);
    return subject;
}

// Called at the start of both coroutines that write a coefficient, so a bad number reaches the
// awaiting caller as an exception before the database is touched.
void requireCoefficient(double coefficient)
{
    if (!isValidCoefficient(coefficient))
        throw std::invalid_argument("A subject's coefficient must be a positive number");
}

// Needs columns called id and name in the query, and keeps the query's order.
QList<NamedId> namedIds(const local::ResultSet& rows)
{
    QList<NamedId> list;
    list.reserve(rows.size());
    for (const local::Row& row : rows)
        list.append({row[u"id"].toString(), row[u"name"].toString()});
    return list;
}

const QString kSubjectNamesQuery = u"SELECT id, name FROM subject WHERE school_id = ? ORDER BY name"_s;

} // namespace

// A subject is elective when at least one of its group links is not compulsory, so one with no
// group at all gives 0. EXISTS keeps one row per subject however many groups it has, and the left
// join keeps subjects without a department.
const QString kSubjectsQuery = subjectColumns
    + u", EXISTS (SELECT 1 FROM subject_group_subject g WHERE g.subject_id = s.id AND g.is_compulsory = 0) "
      "AS is_elective FROM subject s LEFT JOIN department d ON d.id = s.department_id WHERE s.school_id = ? "
      "ORDER BY s.name"_s;

// An offering counts when the person is linked to the subject and the offering names no teacher or
// names them, or when they are the class master. Say a linked teacher's subject is offered in A
// (no teacher), B (someone else) and C (them): classes holds A and C, and B too if they are its
// class master. The order of names inside group_concat is not fixed. Subjects offered in no class
// drop out through the inner joins.
const QString kTeacherSubjectsQuery = subjectColumns
    + u", group_concat(c.name, ', ') AS classes FROM subject s JOIN subject_offering o ON o.subject_id = s.id "
      "JOIN sub_class c ON c.id = o.sub_class_id LEFT JOIN department d ON d.id = s.department_id "
      "WHERE s.school_id = ? AND ((EXISTS (SELECT 1 FROM teacher_subject ts WHERE ts.person_id = ? "
      "AND ts.subject_id = s.id) AND (o.teacher_person_id IS NULL OR o.teacher_person_id = '' "
      "OR o.teacher_person_id = ?)) OR c.class_master_person_id = ?) "
      "GROUP BY s.id ORDER BY s.name"_s;

AcademicsRepository::AcademicsRepository(const local::DatabaseHandle& database)
    : m_database(database)
{
}

AcademicsRepository::AcademicsRepository()
    : AcademicsRepository(local::powerSyncDb)
{
}

state::Stream<QList<SubjectRow>> AcademicsRepository::watchSubjects(QString schoolId) const
{
    return state::liveStream(m_database->watch(kSubjectsQuery, {std::move(schoolId)}))
        .map([](const local::ResultSet& rows) {
            QList<SubjectRow> subjects;
            subjects.reserve(rows.size());
            for (const local::Row& row : rows) {
                SubjectRow subject = subjectOf(row);
                subject.isElective = row[u"is_elective"].toLongLong() != 0;
                subjects.append(std::move(subject));
            }
            return subjects;
        });
}

state::Stream<QList<SubjectRow>> AcademicsRepository::watchSubjectsForTeacher(QString schoolId, QString personId) const
{
    // The school comes first, then the person three times: for the subject link, the offering's
    // teacher and the class master. The person's id is copied because it is needed more than once.
    return state::liveStream(
        m_database->watch(kTeacherSubjectsQuery, {std::move(schoolId), personId, personId, personId}))
        .map([](const local::ResultSet& rows) {
            QList<SubjectRow> subjects;
            subjects.reserve(rows.size());
            for (const local::Row& row : rows) {
                SubjectRow subject = subjectOf(row);
                subject.classes = row[u"classes"].toString();
                subjects.append(std::move(subject));
            }
            return subjects;
        });
}

QCoro::Task<QString> AcademicsRepository::addSubject(
    QString name, QString schoolId, double coefficient, std::optional<QString> departmentId) const
{
    requireCoefficient(coefficient);
    // Made here rather than by uuid() in the SQL, as in the other inserts, because the caller gets
    // the id back.
    const QString id = utils::newUuid();
    const local::Params params {id, schoolId, name.trimmed(), textOrNull(departmentId), coefficient};
    co_await m_database->execute(u"INSERT INTO subject (id, school_id, name, department_id, coefficient, language, "
                                 "version) VALUES (?, ?, ?, ?, ?, 'en', 0)"_s,
        params);
    co_return id;
}

QCoro::Task<> AcademicsRepository::updateSubject(
    QString subjectId, QString name, std::optional<QString> departmentId, double coefficient) const
{
    requireCoefficient(coefficient);
    // The coefficient comes before the department here, the reverse of addSubject. The language
    // and version columns are left as they are, and an unknown id changes no row without an error.
    const local::Params params {name.trimmed(), coefficient, textOrNull(departmentId), subjectId};
    co_await m_database->execute(
        u"UPDATE subject SET name = ?, coefficient = ?, department_id = ? WHERE id = ?"_s, params);
}

// Removes the rows that refer to the subject before the subject itself, in one transaction, so a
// failure part way leaves neither a subject stripped of its links nor links without a subject.
QCoro::Task<> AcademicsRepository::deleteSubject(QString subjectId) const
{
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params params {subjectId};
        // A table name cannot be a bound value, so it is joined into the text from this fixed
        // list; the id stays bound.
        for (const QString& table :
            {u"student_subject_selection"_s, u"subject_group_subject"_s, u"teacher_subject"_s, u"subject_offering"_s})
            co_await tx.execute(u"DELETE FROM "_s + table + u" WHERE subject_id = ?"_s, params);
        co_await tx.execute(u"DELETE FROM subject WHERE id = ?"_s, params);
    });
}

// Makes the subject's offerings match the chosen classes and returns the names of classes that had
// to stay because assessments hang on them. With classes A, B, C, offerings in A and B, and B and
// C chosen: C gets an offering, B is left alone, and A loses its offering, or is returned by name
// if it has assessments.
QCoro::Task<QStringList> AcademicsRepository::setSubjectClasses(
    QString schoolId, QSet<QString> chosen, QString subjectId) const
{
    co_return co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<QStringList> {
        const local::Params school {schoolId};
        // The loop below runs over these classes only, so a chosen id from outside the school is
        // ignored, and offerings in classes not listed here are not touched.
        const local::ResultSet classes
            = co_await tx.getAll(u"SELECT id, name FROM sub_class WHERE school_id = ?"_s, school);
        const local::Params subject {subjectId};
        const local::ResultSet offerings
            = co_await tx.getAll(u"SELECT id, sub_class_id FROM subject_offering WHERE subject_id = ?"_s, subject);
        // Offering ids by class id, so that each class needs one lookup instead of a query.
        QHash<QString, QString> offeringOf;
        for (const local::Row& row : offerings)
            offeringOf.insert(row[u"sub_class_id"].toString(), row[u"id"].toString());
        QStringList kept;
        for (const local::Row& row : classes) {
            const QString classId = row[u"id"].toString();
            const auto offering = offeringOf.constFind(classId);
            // Only a difference between the choice and the stored offerings leads to a write. A
            // class that is chosen and offered, or neither, falls through both branches, so an
            // existing offering keeps its id and whatever refers to it.
            if (chosen.contains(classId) && offering == offeringOf.constEnd()) {
                const local::Params values {schoolId, subjectId, classId};
                co_await tx.execute(u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, version) "
                                    "VALUES (uuid(), ?, ?, ?, 0)"_s,
                    values);
            } else if (!chosen.contains(classId) && offering != offeringOf.constEnd()) {
                const local::Params id {*offering};
                // Counted in the same transaction as the delete it decides on, so the answer still
                // holds when the row goes.
                const auto count = co_await tx.getOptional(
                    u"SELECT COUNT(*) AS n FROM assessment WHERE subject_offering_id = ?"_s, id);
                // A COUNT query gives a row even when nothing matches, so the first test only
                // guards the dereference.
                if (!count || (*count)[u"n"].toLongLong() == 0)
                    co_await tx.execute(u"DELETE FROM subject_offering WHERE id = ?"_s, id);
                else
                    kept.append(row[u"name"].toString());
            }
        }
        co_return kept;
    });
}

// Gives the ids in the same form setSubjectClasses takes as its choice, so a screen can load the
// set, alter it and pass it back.
QCoro::Task<QSet<QString>> AcademicsRepository::classesOfSubject(QString subjectId) const
{
    const local::Params params {subjectId};
    const local::ResultSet rows
        = co_await m_database->getAll(u"SELECT sub_class_id FROM subject_offering WHERE subject_id = ?"_s, params);
    QSet<QString> classes;
    for (const local::Row& row : rows)
        classes.insert(row[u"sub_class_id"].toString());
    co_return classes;
}

// None when no subject has this id.
QCoro::Task<std::optional<QString>> AcademicsRepository::schoolOfSubject(QString subjectId) const
{
    const local::Params params {subjectId};
    const std::optional<local::Row> row
        = co_await m_database->getOptional(u"SELECT school_id FROM subject WHERE id = ?"_s, params);
    co_return row ? optionalText((*row)[u"school_id"]) : std::nullopt;
}

QCoro::Task<QList<NamedId>> AcademicsRepository::subjectNames(QString schoolId) const
{
    const local::Params params {schoolId};
    const local::ResultSet rows = co_await m_database->getAll(kSubjectNamesQuery, params);
    co_return namedIds(rows);
}

// Uses the same query as subjectNames, so the one-off list and the stream agree in content and
// order.
state::Stream<QList<NamedId>> AcademicsRepository::watchSubjectNames(QString schoolId) const
{
    return state::liveStream(m_database->watch(kSubjectNamesQuery, {std::move(schoolId)})).map(namedIds);
}

// The order index is used for sorting but not returned, so a reader knows a level's place only by
// its position in the list.
state::Stream<QList<NamedId>> AcademicsRepository::watchLevelNames(QString schoolId) const
{
    return state::liveStream(m_database->watch(u"SELECT id, name FROM level WHERE school_id = ? ORDER BY order_index"_s,
                                 {std::move(schoolId)}))
        .map(namedIds);
}

QCoro::Task<QList<ClassRecord>> AcademicsRepository::classesWithLevel(QString schoolId) const
{
    const local::Params params {schoolId};
    const local::ResultSet rows
        = co_await m_database->getAll(u"SELECT c.id, c.level_id, l.name AS level_name, c.name FROM sub_class c LEFT "
                                      u"JOIN level l ON l.id = c.level_id "
                                      "WHERE c.school_id = ? ORDER BY l.order_index, l.name, c.name"_s,
            params);
    QList<ClassRecord> classes;
    // A class without a level is kept by the left join; its null level name becomes an empty text.
    // SQLite sorts nulls first, so such classes head the list.
    for (const local::Row& row : rows)
        classes.append({row[u"id"].toString(), optionalText(row[u"level_id"]), row[u"level_name"].toString(),
            row[u"name"].toString()});
    co_return classes;
}

QCoro::Task<QList<DepartmentRecord>> AcademicsRepository::departments(QString schoolId) const
{
    const local::Params params {schoolId};
    const local::ResultSet rows
        = co_await m_database->getAll(u"SELECT id, name FROM department WHERE school_id = ? ORDER BY name"_s, params);
    QList<DepartmentRecord> departments;
    for (const local::Row& row : rows)
        departments.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return departments;
}

// Hands on the raw rows, so readers depend on these column names. A level with no exam settings
// still appears, with a null min_passes. A level would repeat for each settings row it had, which
// is why setExamConfig updates an existing row before it thinks of adding one.
state::Stream<local::ResultSet> AcademicsRepository::watchLevels(QString schoolId) const
{
    return state::liveStream(m_database->watch(
        u"SELECT l.id, l.name, l.is_exam_class, l.order_index, c.min_passes FROM level l "
        "LEFT JOIN exam_class_config c ON c.level_id = l.id WHERE l.school_id = ? ORDER BY l.order_index"_s,
        {std::move(schoolId)}));
}

// Updates the level's settings if there are any, otherwise adds them. An update changes only
// min_passes; the school, the schema kind and the pass mark are written only with a new row. The
// lookup shares the transaction with the write, so nothing comes between them.
QCoro::Task<> AcademicsRepository::setExamConfig(QString levelId, int minPasses, QString schoolId) const
{
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params level {levelId};
        const auto existing = co_await tx.getOptional(u"SELECT id FROM exam_class_config WHERE level_id = ?"_s, level);
        if (existing) {
            const local::Params values {minPasses, (*existing)[u"id"]};
            co_await tx.execute(u"UPDATE exam_class_config SET min_passes = ? WHERE id = ?"_s, values);
            co_return;
        }
        const local::Params values {schoolId, levelId, minPasses};
        co_await tx.execute(u"INSERT INTO exam_class_config (id, school_id, level_id, schema_kind, min_passes, "
                            "pass_mark, version) VALUES (uuid(), ?, ?, 'paper_count_pass', ?, 10, 0)"_s,
            values);
    });
}

QCoro::Task<> AcademicsRepository::addExternalResult(
    QString examName, QString grade, QString schoolId, QString studentId, QString subjectName) const
{
    // Only the exam name is trimmed; the subject name and the grade are stored as given.
    const local::Params params {schoolId, studentId, examName.trimmed(), subjectName, grade};
    co_await m_database->execute(u"INSERT INTO external_result (id, school_id, student_id, exam_name, subject_name, "
                                 "grade, version) VALUES (uuid(), ?, ?, ?, ?, ?, 0)"_s,
        params);
}

QCoro::Task<QList<StudentRecord>> AcademicsRepository::students(QString schoolId) const
{
    const local::Params params {schoolId};
    // Sorted by last name although the joined text starts with the first name: "Zoe Adams" comes
    // before "Adam Young".
    const local::ResultSet rows = co_await m_database->getAll(
        u"SELECT id, first_name || ' ' || last_name AS name FROM student WHERE school_id = ? ORDER BY last_name"_s,
        params);
    QList<StudentRecord> students;
    for (const local::Row& row : rows)
        students.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return students;
}

state::Stream<local::ResultSet> AcademicsRepository::watchExternalResults(QString schoolId) const
{
    // The inner join leaves out a result whose student is not in the local table. The newest
    // results come first.
    return state::liveStream(
        m_database->watch(u"SELECT r.exam_name, r.subject_name, r.grade, s.first_name || ' ' || s.last_name AS student "
                          "FROM external_result r JOIN student s ON s.id = r.student_id WHERE r.school_id = ? "
                          "ORDER BY r.created_at DESC"_s,
            {std::move(schoolId)}));
}

// Shared as a pointer to const, which limits no holder, since the repository's methods are all
// const and its state is only the database handle.
const state::Provider<std::shared_ptr<const AcademicsRepository>> academicsRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const AcademicsRepository>(); }, state::keepAlive);

} // namespace quillora::academics
