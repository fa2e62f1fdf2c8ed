/*
 * Proposes an outcome for each pupil of a class from the local database, and stores the approved
 * ones. compute() gives the rows, and approve() takes one of them back, records it in a
 * transaction and then moves a promoted pupil to the next class. Both look up the current academic
 * year for themselves, and a missing year is handled as NULL throughout. Approving the same pupil
 * again is harmless to the placement, because the first decision keeps the level the pupil left.
 */
#include "features/promotion/data/promotion_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "domain/academics/class_hierarchy.h"
#include "quillora_domain/promotion/next_class.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace quillora::promotion {

namespace {

using domain::promotion::ClassRecord;

const QString kClassesQuery = u"SELECT id, name FROM sub_class WHERE school_id = ? ORDER BY name"_s;

const QString kCurrentYearQuery = u"SELECT id FROM academic_year WHERE school_id = ? AND is_current = 1 LIMIT 1"_s;

// One line per pupil of the class: the average of the year's annual card, else of its latest term's card, and
// the approval of the year's decision. ?1 the class, ?2 the school, ?3 the current year (NULL: any year).
const QString kPupilsQuery
    = u"SELECT st.id, st.first_name, st.last_name, "
      "(SELECT r.general_average FROM report_card r LEFT JOIN term t ON t.id = r.term_id "
      "LEFT JOIN report_card_template_version v ON v.id = r.template_version_id "
      "LEFT JOIN report_card_template tp ON tp.id = v.template_id "
      "WHERE r.student_id = st.id AND r.general_average IS NOT NULL AND (?3 IS NULL OR t.academic_year_id = ?3) "
      "ORDER BY COALESCE(tp.period = 'annual', 0) DESC, t.starts_on DESC, t.sequence DESC LIMIT 1) AS average, "
      "(SELECT d.approved FROM promotion_decision d WHERE d.student_id = st.id AND d.school_id = ?2 "
      "AND d.academic_year_id IS ?3 LIMIT 1) AS approved "
      "FROM student st WHERE st.current_sub_class_id = ?1 AND st.school_id = ?2 "
      "ORDER BY st.last_name, st.first_name"_s;

// The inner join leaves out classes without a level, so they cannot be picked as the next class.
const QString kClassesWithOrderQuery
    = u"SELECT c.id AS id, c.name AS name, l.order_index AS ord, c.level_id AS level_id FROM sub_class c "
      "JOIN level l ON l.id = c.level_id WHERE c.school_id = ?"_s;

// Has the same id, name and ord columns as the query above, so classRecord() can read rows of
// both. A pupil without a class, or whose class has no level, gives no row.
const QString kPupilClassQuery
    = u"SELECT c.id AS id, c.name AS name, l.order_index AS ord, c.level_id AS level_id FROM student st "
      "JOIN sub_class c ON c.id = st.current_sub_class_id JOIN level l ON l.id = c.level_id WHERE st.id = ?"_s;

// The tables compute() reads.
const QSet<QString>& proposalTables()
{
    // A table added to the queries of compute() must be added here too, or its changes leave the
    // proposals stale. approve() writes to promotion_decision and student, so an approval also
    // counts as a change.
    static const QSet<QString> tables {u"sub_class"_s, u"level"_s, u"academic_year"_s, u"term"_s, u"student"_s,
        u"report_card"_s, u"report_card_template"_s, u"report_card_template_version"_s, u"promotion_decision"_s};
    return tables;
}

// An invalid QVariant stands for NULL. The decision queries compare the year with IS, since =
// never matches NULL in SQL.
QVariant yearOrNull(const std::optional<local::Row>& year)
{
    return year ? (*year)[u"id"] : QVariant();
}

ClassRecord classRecord(const local::Row& row)
{
    return {row[u"id"].toString(), row[u"ord"].isNull() ? 0 : row[u"ord"].toInt(), row[u"name"].toString()};
}

// Builds the level order and refuses it when two levels share a place. If Grade 4 and Grade 5 both
// have order 4 and Grade 5 is last in the clash, the error reads "Duplicate level order: 4 (Grade
// 5)".
academics::ClassHierarchy hierarchyOf(const local::ResultSet& rows)
{
    QList<academics::Level> levels;
    for (const local::Row& row : rows)
        levels.append({row[u"id"].toString(), row[u"name"].toString(), row[u"order_index"].toInt()});
    academics::ClassHierarchy hierarchy(levels);
    if (!hierarchy.duplicates().isEmpty()) {
        const academics::DuplicateLevelOrder& clash = hierarchy.duplicates().first();
        throw LevelOrderError(
            (u"Duplicate level order: "_s + QString::number(clash.order) + u" ("_s + clash.levels.last().name + u')')
                .toStdString());
    }
    return hierarchy;
}

} // namespace

// Both arguments are kept as references, so they must outlive the repository.
PromotionRepository::PromotionRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready)
    : m_database(database)
    , m_ready(ready)
{
}

PromotionRepository::PromotionRepository()
    : PromotionRepository(local::powerSyncDb, local::powerSyncReady)
{
}

// Both the ready flag and an assigned database are required. The reading and writing methods use
// the database without asking, so callers test this first.
bool PromotionRepository::isReady() const
{
    return m_ready && m_database.isAssigned();
}

state::Stream<QList<PromotionClass>> PromotionRepository::watchClasses(QString schoolId) const
{
    return state::liveStream(m_database->watch(kClassesQuery, {std::move(schoolId)}))
        .map([](const local::ResultSet& rows) {
            QList<PromotionClass> classes;
            for (const local::Row& row : rows)
                classes.append({row[u"id"].toString(), row[u"name"].toString()});
            return classes;
        });
}

// Reads the class's level, the school's levels, the current year and the pupils in turn, then
// makes a row for each pupil with an average. The ids are taken by value because they are needed
// across the awaits.
QCoro::Task<QList<PromotionRow>> PromotionRepository::compute(QString schoolId, QString classId) const
{
    auto levelRead = m_database->getOptional(u"SELECT level_id FROM sub_class WHERE id = ?"_s, {classId});
    const std::optional<local::Row> classRow = co_await levelRead;
    const QString levelId = classRow ? (*classRow)[u"level_id"].toString() : QString();
    auto levelsRead = m_database->getAll(
        u"SELECT id, name, order_index FROM level WHERE school_id = ? ORDER BY order_index"_s, {schoolId});
    const local::ResultSet levels = co_await levelsRead;
    // Returns before the hierarchy is built, so a school without levels gives an empty list and no
    // error.
    if (levels.isEmpty())
        co_return {};
    const academics::ClassHierarchy hierarchy = hierarchyOf(levels);
    const bool terminal = hierarchy.isTerminal(levelId);
    auto yearRead = m_database->getOptional(kCurrentYearQuery, {schoolId});
    const std::optional<local::Row> year = co_await yearRead;
    // The values match ?1, ?2 and ?3 in this order. In the query an annual card sorts before term
    // cards, and a card without a template counts as a term card.
    auto pupilsRead = m_database->getAll(kPupilsQuery, {classId, schoolId, yearOrNull(year)});
    const local::ResultSet pupils = co_await pupilsRead;
    QList<PromotionRow> rows;
    for (const local::Row& pupil : pupils) {
        const QVariant average = pupil[u"average"];
        // A null average would convert to 0 and propose an outcome for a pupil who has no marks to
        // judge.
        if (average.isNull())
            continue;
        const double value = average.toDouble();
        const QVariant approved = pupil[u"approved"];
        // Trimming removes the spare space when one name is missing. The pupil is approved only if
        // a decision exists with a value other than 0. The level goes into the row because
        // approve() stores it as the level left.
        rows.append({pupil[u"id"].toString(),
            (pupil[u"first_name"].toString() + u' ' + pupil[u"last_name"].toString()).trimmed(), value,
            domain::promotion::proposedOutcome(value, terminal), levelId, !approved.isNull() && approved.toInt() != 0});
    }
    co_return rows;
}

QMetaObject::Connection PromotionRepository::onProposalsChange(QObject* context, std::function<void()> changed) const
{
    // Without an open database there is nothing to connect to; the empty connection tests as
    // false.
    if (!isReady())
        return {};
    return QObject::connect(&*m_database, &local::Database::tablesChanged, context,
        [changed = std::move(changed)](const QSet<QString>& tables) {
            if (tables.intersects(proposalTables()))
                changed();
        });
}

QCoro::Task<> PromotionRepository::approve(PromotionRow row, QString schoolId) const
{
    auto yearRead = m_database->getOptional(kCurrentYearQuery, {schoolId});
    const std::optional<local::Row> year = co_await yearRead;
    const QVariant yearId = yearOrNull(year);
    const QString outcome = domain::promotion::outcomeName(row.outcome);
    const QString id = decisionId(schoolId, row.studentId, yearId.toString());
    // The level the pupil leaves is the one of the year's first approval, wherever the pupil is now.
    auto recording = m_database->writeTransaction([=](local::WriteContext& tx) -> QCoro::Task<QString> {
        // The lookup shares a transaction with the write that depends on it. It goes by pupil,
        // school and year, so a decision stored under another id is found too.
        auto lookup = tx.getOptional(u"SELECT id, from_level_id FROM promotion_decision WHERE student_id = ? "
                                     "AND school_id = ? AND academic_year_id IS ? LIMIT 1"_s,
            {row.studentId, schoolId, yearId});
        const std::optional<local::Row> existing = co_await lookup;
        if (!existing) {
            auto insert = tx.execute(u"INSERT INTO promotion_decision (id, school_id, student_id, academic_year_id, "
                                     "from_level_id, outcome, approved, version) VALUES (?, ?, ?, ?, ?, ?, 1, 0)"_s,
                {id, schoolId, row.studentId, yearId, row.levelId, outcome});
            co_await insert;
            co_return row.levelId;
        }
        // from_level_id is left alone on purpose. A pupil approved on level 1 and moved to level 2
        // still has level 1 here, so on a second approval applyPlacement() sees 2 against 1 and
        // stops.
        auto update = tx.execute(
            u"UPDATE promotion_decision SET outcome = ?, approved = 1 WHERE id = ?"_s, {outcome, (*existing)[u"id"]});
        co_await update;
        co_return (*existing)[u"from_level_id"].toString();
    });
    const QString fromLevelId = co_await recording;
    if (row.outcome != PromotionOutcome::promote)
        co_return;
    // Runs after the decision is committed. If the move fails, the decision stays, and approving
    // again retries it because the pupil is still on the level to leave.
    auto placing = applyPlacement(row.studentId, fromLevelId, schoolId);
    co_await placing;
}

QCoro::Task<> PromotionRepository::applyPlacement(QString studentId, QString fromLevelId, QString schoolId) const
{
    auto currentRead = m_database->getOptional(kPupilClassQuery, {studentId});
    const std::optional<local::Row> current = co_await currentRead;
    // Without a class on a known level, or moved on already (an earlier approval), the pupil stays.
    if (!current || fromLevelId.isEmpty() || (*current)[u"level_id"].toString() != fromLevelId)
        co_return;
    auto classesRead = m_database->getAll(kClassesWithOrderQuery, {schoolId});
    const local::ResultSet rows = co_await classesRead;
    QList<ClassRecord> classes;
    for (const local::Row& row : rows)
        classes.append(classRecord(row));
    const std::optional<ClassRecord> next = domain::promotion::nextClassFor(classes, classRecord(*current));
    // Without a next class the pupil stays put, while the approved decision stands.
    if (!next)
        co_return;
    auto move = m_database->execute(u"UPDATE student SET current_sub_class_id = ? WHERE id = ? AND school_id = ?"_s,
        {next->id, studentId, schoolId});
    co_await move;
}

// A version 5 UUID depends only on its input, so the same school, pupil and year give the same id
// on each device. Changing the namespace, the prefix or the order would give new ids to decisions
// already stored. The bars keep the parts apart: "a" with "bc" differs from "ab" with "c".
QString PromotionRepository::decisionId(const QString& schoolId, const QString& studentId, const QString& yearId)
{
    static const QUuid space = QUuid::fromString(u"3c9e5d21-8a47-4f0b-b6d2-1e7a9c40f583"_s);
    return QUuid::createUuidV5(space, u"promotion_decision|"_s + schoolId + u'|' + studentId + u'|' + yearId)
        .toString(QUuid::WithoutBraces);
}

} // namespace quillora::promotion
