/*
 * Decides who may write marks, assessments and reopenings of a sequence, and when mark entry is
 * over. Each written row is traced to its offering, class and level, and that place is then used
 * twice: to see whether the caller teaches or leads there, and to ask the shared sequence status
 * whether entry has closed. Moving an assessment to another offering or sequence has a check of
 * its own, which compares stored values with new ones and so must run before the update. The other
 * check looks rows up by rowid and needs them in the table.
 */
#include "policy/marking_rules.h"

#include "db/database.h"

#include "quillora_domain/reportcards/sequence_status.h"

#include <QDateTime>
#include <QString>

namespace quillora::backend {
namespace {

// These roles may write reopenings, move assessments and enter marks for classes they do not
// teach. Closed entry still stops their marks.
const std::set<std::string> kReopeners {"principal", "proprietor", "vice_principal"};

// The offering a mark or an assessment belongs to, with its class; empty texts for what is missing.
struct MarkedPlace {
    // `placeOf` and `placeFor` fill the fields by position, so a change of their order must be
    // made in both and in the order of the columns they read.
    std::string school; // the written row's school
    std::string assessmentSchool;
    std::string sequenceId;
    std::string offeringId;
    std::string offeringSchool;
    std::string subjectId;
    std::string classId;
    std::string levelId;
    // Empty when the offering names no teacher, which `writesMarksOf` treats differently from
    // another person's name.
    std::string teacherId;
    std::string classMasterId;
};

std::string column(Statement& statement, int index)
{
    return statement.isNull(index) ? std::string() : statement.text(index);
}

bool holdsRole(const AccessContext& context, const std::string& school, const std::set<std::string>& roles)
{
    const auto held = context.schoolRoles.find(school);
    if (held == context.schoolRoles.end())
        return false;
    for (const std::string& role : held->second) {
        if (roles.contains(role))
            return true;
    }
    return false;
}

// An empty id stands for nobody, so it never matches the caller.
bool isCallerPerson(const AccessContext& context, const std::string& personId)
{
    return !personId.empty() && context.personIds.contains(personId);
}

// School IT anywhere in the school; the offering's qualified teacher; the class master of its class.
bool writesMarksOf(Connection& connection, const MarkedPlace& place, const AccessContext& context)
{
    if (holdsRole(context, place.school, {"school_it"}))
        return true;
    if (isCallerPerson(context, place.classMasterId))
        return true;
    // An offering given to somebody else is closed to the caller, even one qualified in the
    // subject. With no teacher named, the check goes on to qualification.
    if (!place.teacherId.empty() && !isCallerPerson(context, place.teacherId))
        return false;
    // Being named on the offering is not enough: one of the caller's persons needs a
    // `teacher_subject` row for this subject in this school.
    for (const std::string& person : context.personIds) {
        const auto qualified = connection.scalar("SELECT 1 FROM teacher_subject WHERE person_id = ?1 AND "
                                                 "subject_id = ?2 AND school_id = ?3 LIMIT 1",
            {SqlValue(person), SqlValue(place.subjectId), SqlValue(place.school)});
        if (qualified)
            return true;
    }
    return false;
}

// Gives nothing for empty or unreadable text, so callers need not deal with an invalid date.
std::optional<QDate> day(const std::string& text)
{
    const QDate date = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Whether mark entry of the place's sequence has closed for its class and subject with no live grant.
bool entryClosed(Connection& connection, const MarkedPlace& place)
{
    // An assessment outside any sequence has no window that could close.
    if (place.sequenceId.empty())
        return false;
    QList<reportcards::SequenceWindow> windows;
    Statement windowRows = connection.prepare("SELECT level_id, sub_class_id, starts_on, ends_on, entry_closes_on "
                                              "FROM sequence_window WHERE sequence_id = ?1");
    windowRows.bindAll({SqlValue(place.sequenceId)});
    while (windowRows.step()) {
        const auto starts = day(column(windowRows, 2));
        const auto ends = day(column(windowRows, 3));
        const auto closes = day(column(windowRows, 4));
        // A window lacking a valid date is left out, as if it were not there.
        if (!starts || !ends || !closes)
            continue;
        // The values follow the order of the struct's fields, not that of the query: end and
        // closing day come first, the start later.
        reportcards::SequenceWindow window {*ends, *closes, QString::fromStdString(column(windowRows, 0)),
            QString::fromStdString(place.sequenceId), *starts, std::nullopt};
        // A null class stays unset and does not become an empty text, so a window for no
        // particular class keeps that meaning.
        if (!windowRows.isNull(1))
            window.subClassId = QString::fromStdString(windowRows.text(1));
        windows.append(window);
    }
    QList<reportcards::SequenceReopen> grants;
    Statement grantRows = connection.prepare("SELECT subject_id, open_until, revoked_at FROM sequence_reopen WHERE "
                                             "sequence_id = ?1 AND sub_class_id = ?2 AND school_id = ?3");
    // Only grants for this class and school are read. Their subject is not filtered here; it is
    // passed on, or left unset when null, for the status rule to weigh against the place.
    grantRows.bindAll({SqlValue(place.sequenceId), SqlValue(place.classId), SqlValue(place.school)});
    while (grantRows.step()) {
        reportcards::SequenceReopen grant;
        grant.openUntil = QDateTime::fromString(QString::fromStdString(column(grantRows, 1)), Qt::ISODateWithMs);
        // `revokedAt` is set only when the row has a value, so a grant never revoked stays
        // distinct from a revoked one.
        if (!grantRows.isNull(2))
            grant.revokedAt = QDateTime::fromString(QString::fromStdString(grantRows.text(2)), Qt::ISODateWithMs);
        grant.sequenceId = QString::fromStdString(place.sequenceId);
        grant.subClassId = QString::fromStdString(place.classId);
        if (!grantRows.isNull(0))
            grant.subjectId = QString::fromStdString(grantRows.text(0));
        grants.append(grant);
    }
    const reportcards::EntryPlace entryPlace {QString::fromStdString(place.levelId),
        QString::fromStdString(place.classId), QString::fromStdString(place.subjectId)};
    // The time is that of this machine at the moment of the check. A mark typed before the closing
    // day but written after it is judged by the later time.
    return reportcards::SequenceStatus::entry(
               windows, grants, QString::fromStdString(place.sequenceId), entryPlace, QDateTime::currentDateTime())
        == reportcards::EntryState::closed;
}

// The assessment is joined to itself so that one column list serves both tables. The join to the
// assessment is strict, so a mark without one gives nothing, while the left joins keep an
// assessment that has no offering or class, with empty texts in those fields.
std::optional<MarkedPlace> placeOf(Connection& connection, const std::string& table, std::int64_t rowid)
{
    // A mark reaches its offering through its assessment; an assessment (`w` as well as `a`) is its own.
    const std::string written = table == "mark" ? "FROM mark w JOIN assessment a ON a.id = w.assessment_id"
                                                : "FROM assessment w JOIN assessment a ON a.rowid = w.rowid";
    Statement statement = connection.prepare(
        "SELECT w.school_id, a.school_id, a.sequence_id, o.id, o.school_id, o.subject_id, o.sub_class_id, "
        "sc.level_id, o.teacher_person_id, sc.class_master_person_id "
        + written
        + " LEFT JOIN subject_offering o ON o.id = a.subject_offering_id LEFT JOIN sub_class sc ON sc.id = "
          "o.sub_class_id WHERE w.rowid = ?1");
    statement.bindAll({SqlValue(rowid)});
    if (!statement.step())
        return std::nullopt;
    return MarkedPlace {column(statement, 0), column(statement, 1), column(statement, 2), column(statement, 3),
        column(statement, 4), column(statement, 5), column(statement, 6), column(statement, 7), column(statement, 8),
        column(statement, 9)};
}

// The place an assessment of `school` would stand in with this offering and sequence.
MarkedPlace placeFor(Connection& connection, const std::string& school, const std::optional<std::string>& offeringId,
    const std::optional<std::string>& sequenceId)
{
    // With no offering, or one that is not found, the school and sequence are kept and the rest
    // stays empty, so closing can still be asked about.
    MarkedPlace place;
    place.school = school;
    place.assessmentSchool = school;
    place.sequenceId = sequenceId.value_or(std::string());
    if (!offeringId)
        return place;
    Statement statement = connection.prepare("SELECT o.id, o.school_id, o.subject_id, o.sub_class_id, sc.level_id, "
                                             "o.teacher_person_id, sc.class_master_person_id FROM subject_offering o "
                                             "LEFT JOIN sub_class sc ON sc.id = o.sub_class_id WHERE o.id = ?1");
    statement.bindAll({SqlValue(*offeringId)});
    if (statement.step())
        place = MarkedPlace {school, school, place.sequenceId, column(statement, 0), column(statement, 1),
            column(statement, 2), column(statement, 3), column(statement, 4), column(statement, 5),
            column(statement, 6)};
    return place;
}

// Keeps null apart from empty text, so that a move from no sequence to a named one is seen as a
// change.
std::optional<std::string> optionalColumn(Statement& statement, int index)
{
    return statement.isNull(index) ? std::nullopt : std::optional<std::string>(statement.text(index));
}

const char* const kEntryClosed
    = "entry_closed: marks of this sequence may no longer be entered for this class and subject";

} // namespace

// Compares the stored offering and sequence with the written ones. Run after the update, it would
// find them equal and let every move through.
std::optional<std::string> refusedAssessmentMove(Connection& connection, const std::vector<std::int64_t>& rowids,
    const Policy::RowValues& written, const AccessContext& context)
{
    const auto newOffering = written.find("subject_offering_id");
    const auto newSequence = written.find("sequence_id");
    if (context.platformWriter() || (newOffering == written.end() && newSequence == written.end()))
        return std::nullopt;
    for (const std::int64_t rowid : rowids) {
        Statement row = connection.prepare("SELECT school_id, subject_offering_id, sequence_id, CASE WHEN EXISTS "
                                           "(SELECT 1 FROM mark m WHERE m.assessment_id = a.id) THEN 1 ELSE 0 END "
                                           "FROM assessment a WHERE rowid = ?1");
        row.bind(1, rowid);
        if (!row.step())
            continue;
        const std::string school = column(row, 0);
        const auto offering = optionalColumn(row, 1);
        const auto sequence = optionalColumn(row, 2);
        // A column that is not written keeps its stored value: an update of `sequence_id` alone is
        // judged with the old offering and the new sequence.
        const auto offeringAfter = newOffering == written.end() ? offering : newOffering->second;
        const auto sequenceAfter = newSequence == written.end() ? sequence : newSequence->second;
        // Sending the same values again is no move, so an update that carries these columns
        // unchanged needs no leading role here.
        if (offeringAfter == offering && sequenceAfter == sequence)
            continue;
        if (!holdsRole(context, school, kReopeners))
            return "permission denied for table assessment";
        const bool marked = row.integer(3) != 0;
        // Marks move with their assessment, so both places must be open. Moving a marked test from
        // a closed sequence to an open one is refused, as is the reverse; a test without marks may
        // be moved either way.
        if (marked
            && (entryClosed(connection, placeFor(connection, school, offering, sequence))
                || entryClosed(connection, placeFor(connection, school, offeringAfter, sequenceAfter))))
            return std::string(kEntryClosed);
    }
    return std::nullopt;
}

// Goes through the rows in order and returns the first refusal. As the values come from the table,
// a new row must already be inserted and a row to be deleted must still be there.
std::optional<std::string> refusedMarkingWrite(Connection& connection, const std::string& table,
    const std::vector<std::int64_t>& rowids, const AccessContext& context)
{
    if (context.platformWriter() || (table != "mark" && table != "assessment" && table != "sequence_reopen"))
        return std::nullopt;
    const std::string denied = "permission denied for table " + table;
    for (const std::int64_t rowid : rowids) {
        if (table == "sequence_reopen") {
            const auto school
                = connection.scalar("SELECT school_id FROM sequence_reopen WHERE rowid = ?1", {SqlValue(rowid)});
            const auto* name = school ? std::get_if<std::string>(&*school) : nullptr;
            // A reopening needs one of the leading roles in its own school. A row that is missing
            // or has no school is denied.
            if (!name || !holdsRole(context, *name, kReopeners))
                return denied;
            continue;
        }
        // An assessment without an offering does yield a place, but its offering school is empty,
        // so the comparison of schools below denies it unless the row's own school is empty too.
        const std::optional<MarkedPlace> place = placeOf(connection, table, rowid);
        if (!place)
            continue; // a mark of no assessment counts in no offering
        // The assessment, its offering and class are all of the row's own school.
        if (place->assessmentSchool != place->school || place->offeringSchool != place->school)
            return denied;
        // Leading roles skip the teaching test, but not the school comparison above or the closing
        // test below.
        const bool leader = holdsRole(context, place->school, kReopeners);
        if (!leader && !writesMarksOf(connection, *place, context))
            return denied;
        // Only marks are held to the closing day here. Once it has passed, a leader too needs a
        // grant in `sequence_reopen` that is still live.
        if (table == "mark" && entryClosed(connection, *place))
            return std::string(kEntryClosed);
    }
    return std::nullopt;
}

} // namespace quillora::backend
