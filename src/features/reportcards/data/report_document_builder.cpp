/*
 * Builds the report card documents of one class for a term, a sequence or a year. The build method
 * loads the period, school and class, then pupils, offerings, assessments, marks and sequences,
 * gathers them in one ReportInput and hands that to ReportComputation::run. Each query depends on
 * ids found by earlier ones, so the order of the loads matters. Signatures and photos are added to
 * the finished documents at the end, and both need an image source. A class that lacks a basic
 * part, such as pupils or offerings, gives an empty result and not an error.
 */
#include "features/reportcards/data/report_document_builder.h"

#include "core/async/clock.h"
#include "core/async/timeout.h"
#include "data/local/row.h"
#include "data/repositories/row_values.h"
#include "data/repositories/sequence_repository.h"
#include "features/reportcards/data/report_builder_loads.h"
#include "features/reportcards/data/report_image_source.h"
#include "features/reportcards/data/report_reads.h"
#include "quillora_domain/reportcards/report_computation.h"

#include <chrono>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::reportcards {
namespace {

// Applies to each picture on its own, not to the whole build. With the batches of eight below, 20
// pupils make batches of 8, 8 and 4, so photos that all time out cost about 18 seconds.
constexpr auto pictureLimit = 6s;
constexpr qsizetype photoBatch = 8;

using repositories::optionalInteger;
using repositories::optionalText;
using repositories::requiredText;

// NULL becomes an empty text; use optionalText where the card must tell a missing value from an
// empty one.
QString columnText(const local::Row& row, QStringView column)
{
    return row[column].isNull() ? QString() : row[column].toString();
}

// The fallback replaces NULL alone: a stored 0 stays 0, so a weight of zero is not turned into the
// default.
double realOr(const local::Row& row, QStringView column, double fallback)
{
    return row[column].isNull() ? fallback : row[column].toDouble();
}

// Keeps the order of the rows, which matters for the term list: its first and last ids bound the
// year.
QStringList idsOf(const local::ResultSet& rows, QStringView column)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const local::Row& row : rows)
        ids.append(requiredText(row, column));
    return ids;
}

local::Params paramsOf(const QStringList& values)
{
    local::Params params;
    params.reserve(values.size());
    for (const QString& value : values)
        params.append(value);
    return params;
}

// `count` must equal the number of values bound for this list, and the lists must be bound in the
// order in which they appear in the SQL.
QString inList(const QString& head, qsizetype count, const QString& tail)
{
    return head + placeholders(count) + tail;
}

// The photo stays empty here. It is filled in by withPhotos, after the computation, and only when
// the caller asked for photos.
ReportStudent studentFrom(const local::Row& row)
{
    return ReportStudent {
        .id = requiredText(row, u"id"),
        .firstName = columnText(row, u"first_name"),
        .lastName = columnText(row, u"last_name"),
        .studentCode = optionalText(row, u"student_code"),
        .gender = optionalText(row, u"gender"),
        .dateOfBirth = dateFrom(row[u"date_of_birth"]),
        .placeOfBirth = optionalText(row, u"place_of_birth"),
        .regionOfOrigin = optionalText(row, u"region_of_origin"),
        .divisionOfOrigin = optionalText(row, u"division_of_origin"),
        .guardianName = optionalText(row, u"guardian_name"),
        .guardianPhone = optionalText(row, u"guardian_phone"),
        .repeater = false,
        .photo = std::nullopt,
    };
}

// The term list of the card: the anchor's year up to the anchor for an annual card, else the term itself.
QCoro::Task<QStringList> termListFor(const ReportReads& reads, const QString& termId, ReportPeriod period)
{
    // Term and sequence cards work on the one term they were asked for.
    if (period != ReportPeriod::annual)
        co_return QStringList {termId};
    // Takes the terms of the same year up to and including the anchor: for the second of three
    // terms the list holds the first and the second.
    auto task = reads.getAll(u"SELECT t.id FROM term t JOIN term me ON me.id = ? "
                             "WHERE t.academic_year_id = me.academic_year_id AND t.sequence <= me.sequence "
                             "ORDER BY t.sequence"_s,
        {termId});
    const local::ResultSet rows = co_await task;
    QStringList ids = idsOf(rows, u"id");
    // Keeps the list from ever being empty, because loadYearSpan reads its first and last id and
    // the later queries put it in an IN list.
    if (ids.isEmpty())
        ids.append(termId);
    co_return ids;
}

// Chooses the period printed on the card. The term list is used for the annual card alone; a
// sequence card falls back to the plain term when no sequence id is given.
QCoro::Task<std::optional<ReportTerm>> cardTerm(
    const ReportReads& reads, const QString& termId, const QStringList& termIds, const BuildOptions& options)
{
    switch (options.period) {
    case ReportPeriod::annual: {
        auto task = loadYearSpan(reads, termIds, termId);
        co_return co_await task;
    }
    case ReportPeriod::sequence: {
        auto task = loadSequenceTerm(reads, termId, options.sequenceId);
        co_return co_await task;
    }
    case ReportPeriod::term:
        break;
    }
    auto task = loadTerm(reads, termId);
    co_return co_await task;
}

// A picture is optional on a card, so a timeout or any exception becomes nullopt and the build
// goes on without it. The task comes by value, so this coroutine owns the load while it waits.
QCoro::Task<std::optional<QByteArray>> boundedPicture(QCoro::Task<std::optional<QByteArray>> load)
{
    try {
        auto bounded = async::withTimeout(std::move(load), pictureLimit);
        co_return co_await bounded;
    } catch (...) {
        co_return std::nullopt;
    }
}

// The pupils' photos, 8 loads at a time; a batch starts when the previous one has finished.
QCoro::Task<QList<ReportCardDocument>> withPhotos(const ReportImageSource& images, QList<ReportCardDocument> documents,
    QHash<QString, std::pair<std::optional<QString>, std::optional<QString>>> paths, QString schoolId)
{
    for (qsizetype start = 0; start < documents.size(); start += photoBatch) {
        // The last batch may be shorter: with 20 documents and a start of 16, the end is 20 and
        // not 24.
        const qsizetype end = std::min(documents.size(), start + photoBatch);
        std::vector<QCoro::Task<std::optional<QByteArray>>> loads;
        loads.reserve(std::size_t(end - start));
        for (qsizetype i = start; i < end; ++i) {
            // A pupil without an entry gets a pair of two empty paths. The temporary pair lives as
            // long as the reference bound to it, to the end of the loop pass.
            const auto& [photo, thumb] = paths.value(documents[i].student.id);
            loads.push_back(boundedPicture(images.studentPhoto(photo, thumb, schoolId)));
        }
        // The loads are awaited in the order in which they were started, so each result meets its
        // own document: in the batch that starts at 8, document 10 takes load 2. The next batch
        // does not begin before this loop ends.
        for (qsizetype i = start; i < end; ++i) {
            std::optional<QByteArray> photo = co_await loads[std::size_t(i - start)];
            // Without a picture the document stays as the computation made it.
            if (!photo)
                continue;
            ReportStudent student = documents[i].student;
            student.photo = std::move(photo);
            // Replaces the document by a copy with the new student, in the same position, so the
            // order of the cards does not change.
            documents[i] = documents[i].copyWith(student);
        }
    }
    co_return documents;
}

} // namespace

// Without an image source the cards get no badge, signatures or photos. The reads are held by
// reference, so an object passed in must outlive the builder and the tasks it starts.
ReportDocumentBuilder::ReportDocumentBuilder(const ReportImageSource* images, const ReportReads* reads)
    : m_images(images)
    , m_reads(reads ? *reads : localReportReads())
{
}

// Answers the documents alone, for callers that do not need the rest of SignedCards.
QCoro::Task<QList<ReportCardDocument>> ReportDocumentBuilder::buildClass(
    QString schoolId, QString classId, QString termId, BuildOptions options) const
{
    auto task = build(std::move(schoolId), std::move(classId), std::move(termId), std::move(options));
    SignedCards cards = co_await task;
    co_return std::move(cards.documents);
}

// The strings and options come by value because they are used after many suspensions. Errors of
// the database reads rise to the caller, whereas failed badge and photo loads merely leave the
// picture out.
QCoro::Task<SignedCards> ReportDocumentBuilder::build(
    QString schoolId, QString classId, QString termId, BuildOptions options) const
{
    const ReportReads& reads = m_reads;
    const bool sequenceCard = options.period == ReportPeriod::sequence;
    // Without a sequence id this is a null value. SQL never finds a column equal to NULL, so a
    // sequence card built that way matches no assessment and no sequence.
    const QVariant sequenceValue = options.sequenceId ? QVariant(*options.sequenceId) : QVariant();

    // Comes first, since cardTerm needs the complete term list to find both ends of an annual
    // span.
    auto termListTask = termListFor(reads, termId, options.period);
    const QStringList termIds = co_await termListTask;
    auto termTask = cardTerm(reads, termId, termIds, options);
    const std::optional<ReportTerm> term = co_await termTask;
    auto schoolTask = loadSchool(reads, schoolId);
    const std::optional<ReportSchool> school = co_await schoolTask;
    auto placementTask = loadPlacement(reads, classId);
    const std::optional<ReportClassPlacement> placement = co_await placementTask;
    // The three values are dereferenced further down without another check.
    if (!term || !school || !placement)
        co_return SignedCards {};

    // Membership is read from the pupil's current class, also for a past term. The ORDER BY sets
    // the order in which pupils enter the computation.
    auto pupilsTask = reads.getAll(u"SELECT id, first_name, last_name, gender, date_of_birth, student_code, "
                                   "place_of_birth, region_of_origin, division_of_origin, guardian_name, "
                                   "guardian_phone, photo_path, photo_thumb_path, subject_group_id FROM student "
                                   "WHERE current_sub_class_id = ? ORDER BY last_name, first_name"_s,
        {classId});
    const local::ResultSet pupilRows = co_await pupilsTask;
    // Stops before the later queries, which would otherwise be built with an empty IN list; the
    // check on the offerings does the same.
    if (pupilRows.isEmpty())
        co_return SignedCards {};
    // An offering without a teacher or department is kept by the left joins, but one whose subject
    // row is missing drops out.
    auto offeringsTask = reads.getAll(u"SELECT o.id AS oid, o.subject_id AS subject_id, subj.name AS sname, "
                                      "subj.coefficient AS coeff, p.full_name AS teacher, dep.name AS dept "
                                      "FROM subject_offering o JOIN subject subj ON subj.id = o.subject_id "
                                      "LEFT JOIN person p ON p.id = o.teacher_person_id "
                                      "LEFT JOIN department dep ON dep.id = subj.department_id "
                                      "WHERE o.sub_class_id = ?"_s,
        {classId});
    const local::ResultSet offeringRows = co_await offeringsTask;
    if (offeringRows.isEmpty())
        co_return SignedCards {};
    const QStringList offeringIds = idsOf(offeringRows, u"oid");
    const QStringList pupilIds = idsOf(pupilRows, u"id");

    // The values follow the SQL from left to right: terms, then the sequence if there is one, then
    // offerings. A sequence card with nine offerings binds 11 values: one term, one sequence and
    // nine offering ids.
    local::Params assessmentParams = paramsOf(termIds);
    if (sequenceCard)
        assessmentParams.append(sequenceValue);
    assessmentParams.append(paramsOf(offeringIds));
    auto assessmentsTask = reads.getAll(
        inList(u"SELECT id, subject_offering_id AS oid, name, weight, max_score, sequence_id, kind, rule, best_n "
               "FROM assessment WHERE term_id IN ("_s,
            termIds.size(), u") "_s)
            + (sequenceCard ? u"AND sequence_id = ? "_s : QString())
            + inList(u"AND subject_offering_id IN ("_s, offeringIds.size(), u") ORDER BY created_at, name"_s),
        assessmentParams);
    const local::ResultSet assessmentRows = co_await assessmentsTask;
    const QStringList assessmentIds = idsOf(assessmentRows, u"id");
    local::ResultSet markRows;
    // A class without assessments still goes on to the computation, with an empty list of marks.
    if (!assessmentIds.isEmpty()) {
        auto marksTask = reads.getAll(inList(u"SELECT assessment_id, student_id, score, remark FROM mark "
                                             "WHERE assessment_id IN ("_s,
                                          assessmentIds.size(), u")"_s),
            paramsOf(assessmentIds));
        markRows = co_await marksTask;
    }

    local::Params sequenceParams = paramsOf(termIds);
    if (sequenceCard)
        sequenceParams.append(sequenceValue);
    // The order is by term first and then within the term, so the sequences of an annual card run
    // through the year.
    auto sequencesTask = reads.getAll(inList(u"SELECT s.id, s.name, s.term_id, s.sort_order, s.weight, "
                                             "t.sequence AS term_order FROM sequence s JOIN term t ON t.id = s.term_id "
                                             "WHERE s.term_id IN ("_s,
                                          termIds.size(), u") "_s)
            + (sequenceCard ? u"AND s.id = ? "_s : QString()) + u"ORDER BY t.sequence, s.sort_order"_s,
        sequenceParams);
    const local::ResultSet sequenceRows = co_await sequencesTask;
    const QStringList sequenceIds = idsOf(sequenceRows, u"id");
    QList<SequenceWindow> windows;
    QList<SequenceReopen> reopens;
    if (!sequenceIds.isEmpty()) {
        // Windows are read for the sequences whatever level or class they name;
        // SequenceStatus::entry later gets the place it should judge them for.
        auto windowsTask = reads.getAll(inList(u"SELECT sequence_id, level_id, sub_class_id, starts_on, ends_on, "
                                               "entry_closes_on FROM sequence_window WHERE sequence_id IN ("_s,
                                            sequenceIds.size(), u")"_s),
            paramsOf(sequenceIds));
        const local::ResultSet windowRows = co_await windowsTask;
        // The class id is bound first because its placeholder stands before the IN list.
        local::Params reopenParams {classId};
        reopenParams.append(paramsOf(sequenceIds));
        auto reopensTask = reads.getAll(inList(u"SELECT sequence_id, sub_class_id, subject_id, open_until, revoked_at "
                                               "FROM sequence_reopen WHERE sub_class_id = ? AND sequence_id IN ("_s,
                                            sequenceIds.size(), u")"_s),
            reopenParams);
        const local::ResultSet reopenRows = co_await reopensTask;
        for (const local::Row& row : windowRows)
            windows.append(windowFrom(row));
        for (const local::Row& row : reopenRows)
            reopens.append(reopenFrom(row));
    }

    auto levelTask = reads.getAll(u"SELECT sc.level_id, l.allows_subject_choice FROM sub_class sc "
                                  "JOIN level l ON l.id = sc.level_id WHERE sc.id = ?"_s,
        {classId});
    const local::ResultSet levelRows = co_await levelTask;
    // Empty when the class has no level row, in which case subject choice is off as well.
    const QString levelId = levelRows.isEmpty() ? QString() : levelRows.first()[u"level_id"].toString();
    // Only a stored 1 turns subject choice on; NULL and other numbers leave it off.
    const bool subjectChoice = !levelRows.isEmpty() && levelRows.first()[u"allows_subject_choice"].toInt() == 1
        && !levelRows.first()[u"allows_subject_choice"].isNull();

    QList<OfferingSubject> offeringSubjects;
    for (const local::Row& row : offeringRows)
        offeringSubjects.append({requiredText(row, u"oid"), columnText(row, u"subject_id")});
    // Read once and used both for judging closed entries and as the issue time, so the card cannot
    // state a time other than the one it was judged by.
    const QDateTime now = async::clock().now().toLocalTime();
    QSet<QString> closed = closedEntriesFor(levelId, now, offeringSubjects, reopens, sequenceIds, classId, windows);

    auto selectionsTask = reads.getAll(
        inList(u"SELECT student_id, subject_id, term_id FROM student_subject_selection WHERE student_id IN ("_s,
            pupilIds.size(), u")"_s),
        paramsOf(pupilIds));
    const local::ResultSet selectionRows = co_await selectionsTask;
    QHash<QString, SubjectGroup> groups;
    // The groups are needed just to work out who takes a subject. Without subject choice the hash
    // stays empty and is not consulted.
    if (subjectChoice) {
        auto groupsTask = loadSubjectGroups(reads, schoolId);
        groups = co_await groupsTask;
    }

    // The range comes from the card's own period: an annual card counts from the first term's
    // start to the anchor term's end, a sequence card over its whole term.
    auto attendanceTask = loadAttendance(reads, pupilIds, *term);
    QHash<QString, ReportAttendance> attendance = co_await attendanceTask;
    auto conductTask = loadConduct(reads, pupilIds, *term);
    QHash<QString, ReportConduct> conduct = co_await conductTask;

    // Stays empty without an image source and also when the badge cannot be loaded in time.
    std::optional<QByteArray> badge;
    if (m_images) {
        auto badgeTask = boundedPicture(m_images->schoolBadge(schoolId));
        badge = co_await badgeTask;
    }

    ReportInput input;
    QList<GroupMembership> memberships;
    QHash<QString, std::pair<std::optional<QString>, std::optional<QString>>> photoPaths;
    for (const local::Row& row : pupilRows) {
        ReportStudent student = studentFrom(row);
        // Memberships and photo paths must be recorded before the student is moved into the input,
        // because both read its id.
        memberships.append({optionalText(row, u"subject_group_id"), student.id});
        photoPaths.insert(student.id, {optionalText(row, u"photo_path"), optionalText(row, u"photo_thumb_path")});
        // Values in braces are evaluated from left to right, so the id is copied before the
        // student is moved from.
        input.students.append({student.id, std::move(student)});
    }
    QList<SubjectSelection> selections;
    for (const local::Row& row : selectionRows) {
        selections.append(
            {requiredText(row, u"student_id"), requiredText(row, u"subject_id"), optionalText(row, u"term_id")});
    }
    for (const local::Row& row : offeringRows) {
        // A subject without a coefficient counts with 1. The department name becomes the group
        // under which the offering is passed on, or none.
        OfferingInput offering {
            .coefficient = realOr(row, u"coeff", 1),
            .groupName = optionalText(row, u"dept"),
            .id = requiredText(row, u"oid"),
            .name = columnText(row, u"sname"),
            .takers = std::nullopt,
            .teacherName = optionalText(row, u"teacher"),
        };
        // Without subject choice the takers stay none, which is different from an empty set of
        // takers. The anchor term is the one asked about, also for an annual card.
        if (subjectChoice)
            offering.takers
                = SubjectRoll::takers(groups, selections, memberships, columnText(row, u"subject_id"), termId);
        input.offerings.append(std::move(offering));
    }
    for (const local::Row& row : sequenceRows) {
        // A sequence without a weight counts as 1, and a missing order as 0.
        input.sequences.append({
            .id = requiredText(row, u"id"),
            .name = columnText(row, u"name"),
            .order = optionalInteger(row, u"sort_order").value_or(0),
            .termId = requiredText(row, u"term_id"),
            .termOrder = optionalInteger(row, u"term_order").value_or(0),
            .weight = realOr(row, u"weight", 1),
        });
    }
    QHash<QString, SequenceRule> rules;
    for (const local::Row& row : assessmentRows) {
        const QString id = requiredText(row, u"id");
        // The defaults for NULL are a maximum of 20 and a weight of 1; a maximum stored as 0 would
        // be passed on as 0.
        input.assessments.append({
            .id = id,
            .maxScore = realOr(row, u"max_score", 20),
            .name = columnText(row, u"name"),
            .offeringId = requiredText(row, u"oid"),
            .sequenceId = optionalText(row, u"sequence_id"),
            .weight = realOr(row, u"weight", 1),
        });
        // Just the assessments of this kind carry a rule. A NULL rule is read as "direct", and
        // best_n may stay empty.
        if (row[u"kind"].toString() == u"sequence") {
            const std::optional<QString> ruleName = optionalText(row, u"rule").value_or(u"direct"_s);
            rules.insert(id, {optionalInteger(row, u"best_n"), sequenceRuleKindNamed(ruleName)});
        }
    }
    for (const local::Row& row : markRows) {
        // A mark without a score is kept as none and not as 0, so its remark still reaches the
        // computation and the pupil is not given a zero.
        input.marks.append({
            .assessmentId = requiredText(row, u"assessment_id"),
            .remark = optionalText(row, u"remark"),
            .score = row[u"score"].isNull() ? std::nullopt : std::optional(row[u"score"].toDouble()),
            .studentId = requiredText(row, u"student_id"),
        });
    }
    // From here on the loaded hashes and the badge have been moved from and must not be read again
    // under their old names.
    input.attendance = std::move(attendance);
    input.closedEntries = std::move(closed);
    input.conduct = std::move(conduct);
    input.issuedAt = now;
    input.placement = *placement;
    input.school = *school;
    input.schoolBadge = std::move(badge);
    input.term = *term;
    input.yearAverageMethod
        = options.period == ReportPeriod::annual ? YearAverageMethod::meanOfTerms : YearAverageMethod::allSequences;

    // Stays empty for term and sequence cards, which have no columns by term to name.
    QList<YearTerm> termNames;
    if (options.period == ReportPeriod::annual) {
        auto namesTask = reads.getAll(
            inList(u"SELECT id, name FROM term WHERE id IN ("_s, termIds.size(), u")"_s), paramsOf(termIds));
        const local::ResultSet nameRows = co_await namesTask;
        QHash<QString, QString> names;
        for (const local::Row& row : nameRows)
            names.insert(row[u"id"].toString(), columnText(row, u"name"));
        // An IN query promises no row order, so the names are looked up by id and listed in the
        // order of termIds. A term without a row gets an empty name.
        for (const QString& id : termIds)
            termNames.append({id, names.value(id)});
    }
    // Set for annual cards only, so the computation can tell a year that ends at this term from a
    // single period.
    const std::optional<QString> anchor = options.period == ReportPeriod::annual ? std::optional(termId) : std::nullopt;
    // The second member starts empty; with an image source, addSignatures returns a complete
    // SignedCards that replaces both.
    SignedCards cards {ReportComputation::run(input, anchor, rules, termNames), {}};

    if (m_images) {
        // The documents are moved in and come back in the result, so `cards` must be assigned
        // again before the photo step uses it.
        auto signTask = addSignatures(
            reads, *m_images, std::move(cards.documents), schoolId, termId, options.period, options.signAs);
        cards = co_await signTask;
    }
    if (options.withPhotos && m_images) {
        // Runs last because it changes the documents alone and leaves what the signature step put
        // beside them.
        auto photosTask = withPhotos(*m_images, std::move(cards.documents), std::move(photoPaths), schoolId);
        cards.documents = co_await photosTask;
    }
    co_return cards;
}

// Folds the joined rows, one for each group and subject, into one SubjectGroup for each group of
// the school.
QCoro::Task<QHash<QString, SubjectGroup>> ReportDocumentBuilder::loadSubjectGroups(
    const ReportReads& reads, QString schoolId)
{
    // The left join keeps a group that has no subjects: it comes as a single row with a NULL
    // subject.
    auto task = reads.getAll(u"SELECT se.id, se.max_electives, ss.subject_id, ss.is_compulsory FROM subject_group se "
                             "LEFT JOIN subject_group_subject ss ON ss.subject_group_id = se.id "
                             "WHERE se.school_id = ?"_s,
        {schoolId});
    const local::ResultSet rows = co_await task;
    QHash<QString, std::optional<int>> maxima;
    QHash<QString, QList<SubjectGroupMember>> members;
    QStringList order;
    for (const local::Row& row : rows) {
        const QString id = requiredText(row, u"id");
        // The maximum repeats on each row of a group, so it is taken from the first. A group with
        // three subjects gives three rows, one maximum and three members.
        if (!maxima.contains(id)) {
            order.append(id);
            maxima.insert(id, optionalInteger(row, u"max_electives"));
        }
        // Creates the list even when the row has no subject, so a group without subjects ends with
        // an empty list.
        QList<SubjectGroupMember>& list = members[id];
        if (!row[u"subject_id"].isNull()) {
            const QVariant compulsory = row[u"is_compulsory"];
            // NULL stays distinct from 0, which leaves its meaning to SubjectGroup::fromRows.
            list.append({row[u"subject_id"].toString(),
                compulsory.isNull() ? std::nullopt : std::optional<qint64>(compulsory.toLongLong())});
        }
    }
    QHash<QString, SubjectGroup> groups;
    for (const QString& id : std::as_const(order))
        groups.insert(id, SubjectGroup::fromRows(maxima.value(id), members.value(id)));
    co_return groups;
}

// Tests each sequence against each offering, so 6 sequences and 10 offerings mean 60 checks. The
// result depends on the arguments alone, since the time is passed in and nothing is read from the
// database. Without sequences or offerings the set is empty.
QSet<QString> ReportDocumentBuilder::closedEntriesFor(const QString& levelId, const QDateTime& now,
    const QList<OfferingSubject>& offerings, const QList<SequenceReopen>& reopens, const QList<QString>& sequenceIds,
    const QString& classId, const QList<SequenceWindow>& windows)
{
    QSet<QString> closed;
    for (const QString& sequenceId : sequenceIds) {
        for (const OfferingSubject& offering : offerings) {
            // The place names the subject, because windows and reopenings do not know offerings,
            // while the key below uses the offering id that the computation works with.
            const EntryPlace place {levelId, classId, offering.subjectId};
            // Just the closed state is recorded: a pair missing from the set is in some other
            // state, which is not told apart here.
            if (SequenceStatus::entry(windows, reopens, sequenceId, place, now) == EntryState::closed)
                closed.insert(closedEntryKey(sequenceId, offering.id));
        }
    }
    return closed;
}

// The column parsing is left to the sequence repository, so both places read a window row alike.
// The fields are then copied into the domain type of the same name.
SequenceWindow ReportDocumentBuilder::windowFrom(const local::Row& row)
{
    const repositories::SequenceWindow window = repositories::SequenceRepository::windowFrom(row);
    return SequenceWindow {
        .endsOn = window.endsOn,
        .entryClosesOn = window.entryClosesOn,
        .levelId = window.levelId,
        .sequenceId = window.sequenceId,
        .startsOn = window.startsOn,
        .subClassId = window.subClassId,
    };
}

// Revoked grants come through with their revocation time, since the query does not filter them;
// SequenceStatus::entry receives them together with the valid ones.
SequenceReopen ReportDocumentBuilder::reopenFrom(const local::Row& row)
{
    const repositories::SequenceReopen grant = repositories::SequenceRepository::reopenFrom(row);
    return SequenceReopen {
        .openUntil = grant.openUntil,
        .revokedAt = grant.revokedAt,
        .sequenceId = grant.sequenceId,
        .subClassId = grant.subClassId,
        .subjectId = grant.subjectId,
    };
}

} // namespace quillora::reportcards
