/*
 * Reads a school's calendar and teaching structure from the local database and turns class results
 * into one broadsheet. calendar gives the years with their terms and sequences, and the period to
 * start with; scope gives the classes, departments, subjects and offerings, with those the person
 * leads, heads or teaches. broadsheet then uses that scope to find the department of a subject and
 * the subject of an offering. The first two return an empty result while the database is not
 * ready. The last loads the classes one by one and computes the sheet on a worker thread.
 */
#include "features/broadsheets/data/academia_repository.h"

#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {

namespace {

using repositories::optionalText;

QSet<QString> roleSet(const QStringList& roles)
{
    return QSet<QString>(roles.begin(), roles.end());
}

} // namespace

// Default settings with only the state header switched on; broadsheet falls back on it when the
// layout has no letterhead block.
std::shared_ptr<const tpl::LetterheadBlock> defaultAcademiaLetterhead()
{
    tpl::LetterheadSettings settings;
    settings.stateHeader = true;
    return std::make_shared<const tpl::LetterheadBlock>(settings);
}

QCoro::Task<AcademiaCalendar> AcademiaRepository::calendar(QString schoolId, QDate today) const
{
    AcademiaCalendar calendar;
    if (!local::powerSyncReady)
        co_return calendar;
    // The order set in each query is the order of the lists returned, since the rows are only
    // appended later. It also decides the fallbacks: the first year is the one that starts last.
    auto readingYears = local::powerSyncDb->getAll(
        u"SELECT id, label, is_current FROM academic_year WHERE school_id = ? ORDER BY starts_on DESC"_s, {schoolId});
    const local::ResultSet years = co_await readingYears;
    auto readingTerms = local::powerSyncDb->getAll(
        u"SELECT id, academic_year_id, name, is_current FROM term WHERE school_id = ? ORDER BY sequence"_s, {schoolId});
    const local::ResultSet terms = co_await readingTerms;
    auto readingSequences = local::powerSyncDb->getAll(
        u"SELECT id, term_id, name FROM sequence WHERE school_id = ? ORDER BY sort_order"_s, {schoolId});
    const local::ResultSet sequences = co_await readingSequences;

    // Children are grouped before their parents are made, because value() copies the list: a term
    // built before its sequences were grouped would stay without them.
    QHash<QString, QList<CalendarSequence>> sequencesOfTerm;
    for (const local::Row& row : sequences)
        sequencesOfTerm[row[u"term_id"].toString()].append({row[u"id"].toString(), row[u"name"].toString()});
    QHash<QString, QList<CalendarTerm>> termsOfYear;
    for (const local::Row& row : terms) {
        const QString id = row[u"id"].toString();
        termsOfYear[row[u"academic_year_id"].toString()].append(
            {id, row[u"name"].toString(), sequencesOfTerm.value(id)});
    }
    for (const local::Row& row : years) {
        const QString id = row[u"id"].toString();
        calendar.years.append({id, row[u"label"].toString(), termsOfYear.value(id)});
    }

    // The current term decides the year, even when that year is not marked current.
    const local::Row* current = nullptr;
    // The terms of all years are in one list ordered by sequence, so when several are marked
    // current the one with the lowest sequence wins. The pointer refers into terms, which stays
    // unchanged while it is used.
    for (const local::Row& row : terms) {
        if (row[u"is_current"].toInt() == 1) {
            current = &row;
            break;
        }
    }
    // With no term marked, the first in that order serves; a school without terms keeps no term,
    // and then no sequence is chosen either.
    if (!current && !terms.isEmpty())
        current = &terms.first();
    if (current) {
        calendar.termId = (*current)[u"id"].toString();
        const QString yearId = (*current)[u"academic_year_id"].toString();
        // A term that names no year leaves the choice to the fallback below.
        if (!yearId.isEmpty())
            calendar.yearId = yearId;
    }
    // Reached only when no term gave a year: the year marked current, else the one with the latest
    // start.
    if (!calendar.yearId) {
        for (const local::Row& row : years) {
            if (row[u"is_current"].toInt() == 1) {
                calendar.yearId = row[u"id"].toString();
                break;
            }
        }
        if (!calendar.yearId && !years.isEmpty())
            calendar.yearId = years.first()[u"id"].toString();
    }
    if (calendar.termId) {
        // Finds the sequence whose window opened last, today included. With windows from 2
        // September and 14 October, 20 October gives the second and 10 October the first. Only the
        // start counts, so a sequence stays chosen after its window ends and until the next one
        // opens. The dates are compared as text, which follows the calendar because ISO dates put
        // the year first.
        auto readingStarted = local::powerSyncDb->getOptional(
            u"SELECT s.id FROM sequence s JOIN sequence_window w ON w.sequence_id = s.id WHERE s.term_id = ? AND "
            "w.starts_on <= ? ORDER BY w.starts_on DESC, s.sort_order DESC LIMIT 1"_s,
            {*calendar.termId, today.toString(Qt::ISODate)});
        const std::optional<local::Row> started = co_await readingStarted;
        // Before any window of the term has opened, its first sequence by sort order is taken.
        const QList<CalendarSequence> ofTerm = sequencesOfTerm.value(*calendar.termId);
        if (started)
            calendar.sequenceId = (*started)[u"id"].toString();
        else if (!ofTerm.isEmpty())
            calendar.sequenceId = ofTerm.first().id;
    }
    co_return calendar;
}

// The four lists cover the whole school whatever the roles; roles and person only decide the
// leader flag and the led, headed and taught sets. Without a person id those sets stay empty, but
// leader can still be true.
QCoro::Task<AcademiaScope> AcademiaRepository::scope(
    std::optional<QString> personId, QStringList roles, QString schoolId) const
{
    if (!local::powerSyncReady)
        co_return AcademiaScope::empty();
    const QSet<QString> held = roleSet(roles);
    AcademiaScope scope;
    scope.leader = held.contains(u"principal"_s) || held.contains(u"vice_principal"_s);

    // The inner join leaves out a class whose level row is not in the database, while the left
    // join keeps a class without a master.
    auto readingClasses = local::powerSyncDb->getAll(
        u"SELECT sc.id, COALESCE(sc.name, '') AS name, COALESCE(sc.level_id, '') AS level_id, "
        "COALESCE(l.name, '') AS level_name, sc.class_master_person_id AS master_id, p.full_name AS master "
        "FROM sub_class sc JOIN level l ON l.id = sc.level_id LEFT JOIN person p ON p.id = sc.class_master_person_id "
        "WHERE sc.school_id = ? ORDER BY l.order_index, sc.name"_s,
        {schoolId});
    const local::ResultSet classes = co_await readingClasses;
    auto readingDepartments = local::powerSyncDb->getAll(
        u"SELECT id, COALESCE(name, '') AS name, hod_person_id FROM department WHERE school_id = ? ORDER BY name"_s,
        {schoolId});
    const local::ResultSet departments = co_await readingDepartments;
    auto readingSubjects = local::powerSyncDb->getAll(
        u"SELECT s.id, COALESCE(s.name, '') AS name, d.id AS department_id, COALESCE(d.name, '') AS department_name "
        "FROM subject s LEFT JOIN department d ON d.id = s.department_id WHERE s.school_id = ? ORDER BY s.name"_s,
        {schoolId});
    const local::ResultSet subjects = co_await readingSubjects;
    auto readingOfferings = local::powerSyncDb->getAll(
        u"SELECT id, sub_class_id, subject_id FROM subject_offering WHERE school_id = ?"_s, {schoolId});
    const local::ResultSet offerings = co_await readingOfferings;

    // Both the role and the row must agree: a person named as master of a class but without the
    // role leads nothing here. The flag also holds the test for a person id, which the dereference
    // in the loop relies on. Heads of department are treated alike below.
    const bool leads = personId && held.contains(u"class_master"_s);
    for (const local::Row& row : classes) {
        scope.classes.append({row[u"id"].toString(), row[u"level_id"].toString(), row[u"level_name"].toString(),
            optionalText(row[u"master"]), row[u"name"].toString()});
        if (leads && row[u"master_id"].toString() == *personId)
            scope.ledClasses.insert(row[u"id"].toString());
    }
    const bool heads = personId && held.contains(u"hod"_s);
    for (const local::Row& row : departments) {
        scope.departments.append({row[u"id"].toString(), row[u"name"].toString()});
        if (heads && row[u"hod_person_id"].toString() == *personId)
            scope.headedDepartments.insert(row[u"id"].toString());
    }
    for (const local::Row& row : subjects) {
        // The id comes from the joined department row, not from the subject's own column, so a
        // subject whose department is not in the database counts as having none. Its name is then
        // left out too, instead of the empty text the query gives.
        const std::optional<QString> department = optionalText(row[u"department_id"]);
        scope.subjects.append(
            {department, department ? std::optional(row[u"department_name"].toString()) : std::nullopt,
                row[u"id"].toString(), row[u"name"].toString()});
    }
    for (const local::Row& row : offerings) {
        scope.offerings.append({row[u"sub_class_id"].toString(), row[u"subject_id"].toString()});
        // Lets broadsheet translate an offering id into its subject.
        scope.offeringSubjects.insert(row[u"id"].toString(), row[u"subject_id"].toString());
    }

    // Class masters and heads of department count as teaching too, so their own lessons are found
    // without the teacher role.
    const bool teaches = held.contains(u"teacher"_s) || held.contains(u"class_master"_s) || held.contains(u"hod"_s);
    if (personId && teaches) {
        // Offerings of subjects the person is qualified for, unassigned or assigned to them.
        auto readingTaught = local::powerSyncDb->getAll(
            u"SELECT so.sub_class_id, so.subject_id FROM subject_offering so WHERE so.school_id = ? AND EXISTS "
            "(SELECT 1 FROM teacher_subject ts WHERE ts.school_id = so.school_id AND ts.person_id = ? AND "
            "ts.subject_id = so.subject_id) AND (so.teacher_person_id IS NULL OR so.teacher_person_id = ?)"_s,
            {schoolId, *personId, *personId});
        const local::ResultSet taught = co_await readingTaught;
        for (const local::Row& row : taught)
            scope.taughtPairs.insert({row[u"sub_class_id"].toString(), row[u"subject_id"].toString()});
    }
    co_return scope;
}

QCoro::Task<BroadsheetResult> AcademiaRepository::broadsheet(reportcards::CardSources sources, QStringList classIds,
    std::function<void(int)> progress, AcademiaPeriod period, QString schoolId, AcademiaScope scope,
    std::optional<QSet<QString>> subjectFilter) const
{
    QList<reportcards::ReportCardDocument> documents;
    QHash<QString, std::vector<tpl::GradeBand>> bandsOfClass;
    std::optional<tpl::ReportTemplate> first;
    int done = 0;
    // Classes load one after the other in the order given, which is also the order of the
    // documents and decides whose layout and first card the result carries. An exception from one
    // class ends the whole call.
    for (const QString& classId : std::as_const(classIds)) {
        auto loading
            = reportcards::classResultDocs(sources, period.period, schoolId, period.sequenceId, classId, period.termId);
        reportcards::ClassCards cards = co_await loading;
        // Copied before the layout may be moved into first; the other way round, the first class
        // would lose its grade bands. Each class keeps its own, as layouts can differ.
        bandsOfClass.insert(classId, cards.layout.grades);
        if (!first)
            first = std::move(cards.layout);
        documents.append(std::move(cards.docs));
        // Called after each class is loaded, counting from 1, so the last call gives the number of
        // classes while the computation is still to come.
        if (progress)
            progress(++done);
    }

    QHash<QString, SubjectDepartment> departments;
    for (const ScopeSubject& subject : std::as_const(scope.subjects)) {
        // A subject without a department gets no entry in the map.
        if (subject.departmentId)
            departments.insert(subject.id, {*subject.departmentId, subject.departmentName.value_or(QString())});
    }
    // The computation is pure and, for a whole school, long: it runs on a worker thread so the screen stays live.
    QFuture<Broadsheet> computing
        = QtConcurrent::run([departments = std::move(departments), documents, bandsOfClass = std::move(bandsOfClass),
                                subjectFilter = std::move(subjectFilter), offeringSubjects = scope.offeringSubjects] {
              // The lambda owns all it works on, so the worker does not touch this coroutine's
              // locals; documents is copied, not moved, because the first card is taken from it
              // afterwards. A class without an entry is graded with the default bands, and an
              // offering id that the scope does not know stands for itself.
              return Broadsheet::build(
                  departments, documents,
                  [&bandsOfClass](const QString& classId) {
                      const auto found = bandsOfClass.constFind(classId);
                      return found != bandsOfClass.cend() ? *found : tpl::defaultGradeBands();
                  },
                  subjectFilter,
                  [&offeringSubjects](
                      const QString& offeringId) { return offeringSubjects.value(offeringId, offeringId); });
          });
    BroadsheetResult result;
    result.sheet = co_await computing;
    if (!documents.isEmpty())
        result.card = documents.first();
    // Without classes there is no layout, so a default template takes its place and card stays
    // unset.
    result.layout = first.value_or(tpl::ReportTemplate {});
    // The first letterhead block wins. The cast relies on the as test just before it, and the
    // result shares the block with the layout instead of copying it.
    for (const tpl::BlockPtr& block : result.layout.blocks) {
        if (block && block->as<tpl::LetterheadBlock>()) {
            result.letterhead = std::static_pointer_cast<const tpl::LetterheadBlock>(block);
            break;
        }
    }
    if (!result.letterhead)
        result.letterhead = defaultAcademiaLetterhead();
    co_return result;
}

} // namespace quillora::broadsheets
