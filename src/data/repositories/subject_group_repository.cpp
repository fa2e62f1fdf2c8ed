/*
 * Reads a school's subject groups as whole objects and writes them back as rows of three tables.
 * Reading runs one query for groups with their subjects and one for their levels, and the static
 * group() folds both results together in memory. The one-off read, the live stream and the
 * per-level list all rest on that fold. Changes that span several tables run in one write
 * transaction, so a failure part way leaves no half-changed group.
 */
#include "data/repositories/subject_group_repository.h"

#include "core/state/async_map.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/live_list.h"
#include "data/repositories/row_values.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace quillora::repositories {
namespace {

// The LEFT JOIN keeps a group without subjects as a single row with a NULL subject_id; a group
// with three subjects comes as three rows. Sorting is by name only, so rows of two groups with the
// same name may be mixed.
const QString kGroupQuery
    = u"SELECT se.id, se.name, se.max_electives, ss.subject_id, ss.is_compulsory FROM subject_group se "
      "LEFT JOIN subject_group_subject ss ON ss.subject_group_id = se.id WHERE se.school_id = ? ORDER BY se.name"_s;
// Levels are read apart from subjects, because joining both would multiply the rows: five subjects
// and three levels would give fifteen.
const QString kLevelQuery
    = u"SELECT gl.subject_group_id, gl.level_id FROM subject_group_level gl WHERE gl.school_id = ?"_s;

// is_compulsory 1 or NULL.
bool isCompulsory(const QVariant& flag)
{
    return flag.isNull() || flag.toDouble() == 1;
}

// Keeps the first position of a repeated value. The search is linear, which suits short lists.
void addOnce(QStringList& list, const QString& value)
{
    if (!list.contains(value))
        list.append(value);
}

// Owns the group rows and the school id by value, since both must last until the level query has
// answered.
QCoro::Task<QList<SubjectGroupRow>> withLevels(local::ResultSet groupRows, QString schoolId)
{
    const local::ResultSet levelRows = co_await local::powerSyncDb->getAll(kLevelQuery, local::makeParams(schoolId));
    co_return SubjectGroupRepository::group(groupRows, levelRows);
}

} // namespace

// Folds joined rows into one entry for each group, in the order the groups first appear. For
// example, rows (A, maths, 1), (A, art, 0) and (B, NULL, NULL) give A with maths compulsory and
// art elective, then B with no subjects. It touches no database, so it can be run on ready-made
// rows.
QList<SubjectGroupRow> SubjectGroupRepository::group(
    const local::ResultSet& groupRows, const local::ResultSet& levelRows)
{
    QHash<QString, QStringList> levels;
    for (const local::Row& row : levelRows)
        addOnce(levels[row[u"subject_group_id"].toString()], row[u"level_id"].toString());
    QList<SubjectGroupRow> groups;
    // Holds positions and not pointers, because appending to the list may move its elements.
    // Looking up by id also keeps groups of the same name apart when their rows are mixed.
    QHash<QString, qsizetype> indexOf;
    for (const local::Row& row : groupRows) {
        const QString id = row[u"id"].toString();
        auto found = indexOf.constFind(id);
        if (found == indexOf.constEnd()) {
            found = indexOf.insert(id, groups.size());
            groups.append(SubjectGroupRow {.id = id,
                .name = row[u"name"].toString(),
                .levelIds = levels.value(id),
                .maxElectives = optionalInteger(row, u"max_electives")});
        }
        // A NULL subject is the LEFT JOIN's row for a group without subjects. The group has
        // already been added above, so skipping here still leaves it in the result.
        const QVariant subject = row[u"subject_id"];
        if (subject.isNull())
            continue;
        SubjectGroupRow& group = groups[*found];
        addOnce(isCompulsory(row[u"is_compulsory"]) ? group.compulsorySubjectIds : group.electiveSubjectIds,
            subject.toString());
    }
    return groups;
}

QCoro::Task<QList<SubjectGroupRow>> SubjectGroupRepository::groups(QString schoolId) const
{
    local::ResultSet groupRows = co_await local::powerSyncDb->getAll(kGroupQuery, local::makeParams(schoolId));
    co_return co_await withLevels(std::move(groupRows), schoolId);
}

state::Stream<QList<SubjectGroupRow>> SubjectGroupRepository::watchGroups(QString schoolId) const
{
    // The level table is watched too, although the group query does not read it; otherwise a
    // changed level link would go unseen. The lambda copies the school id because it runs again
    // for later results, after this call has returned.
    return state::asyncMap(state::liveStream(local::powerSyncDb->watch(kGroupQuery, {schoolId},
                               {u"subject_group"_s, u"subject_group_subject"_s, u"subject_group_level"_s})),
        [schoolId](local::ResultSet rows) { return withLevels(std::move(rows), schoolId); });
}

QCoro::Task<QList<NamedSubjectGroup>> SubjectGroupRepository::namedGroupsFor(QString schoolId, QString levelId) const
{
    // Loads all groups of the school and filters them in memory, so the order by name carries
    // over. A group linked to no level is never offered.
    const QList<SubjectGroupRow> all = co_await groups(schoolId);
    QList<NamedSubjectGroup> named;
    for (const SubjectGroupRow& row : all) {
        if (!row.levelIds.contains(levelId))
            continue;
        named.append(NamedSubjectGroup {.group = {.coreSubjectIds = row.compulsorySubjectIds,
                                            .electiveSubjectIds = row.electiveSubjectIds,
                                            .maxElectives = row.maxElectives},
            .id = row.id,
            .name = row.name});
    }
    co_return named;
}

QCoro::Task<QString> SubjectGroupRepository::addGroup(QString name, QString schoolId) const
{
    // The id is drawn from the database before the insert, so that it can be returned to the
    // caller.
    const local::Row row = co_await local::powerSyncDb->get(u"SELECT uuid() AS id"_s);
    const QString id = row[u"id"].toString();
    co_await local::powerSyncDb->execute(
        u"INSERT INTO subject_group (id, school_id, name, version) VALUES (?, ?, ?, 0)"_s,
        local::makeParams(id, schoolId, name.trimmed()));
    co_return id;
}

QCoro::Task<> SubjectGroupRepository::renameGroup(QString groupId, QString name) const
{
    co_await local::powerSyncDb->execute(
        u"UPDATE subject_group SET name = ? WHERE id = ?"_s, local::makeParams(name.trimmed(), groupId));
}

// Compares the stored rows with the wanted sets and deletes, inserts or updates the difference.
// Passing an empty list therefore clears that part of the group. The lambda may capture by
// reference, because the parameters live in this coroutine's frame until the transaction has been
// awaited.
QCoro::Task<> SubjectGroupRepository::setGroupSubjects(QString schoolId, QString groupId,
    QStringList compulsorySubjectIds, QStringList electiveSubjectIds, QStringList levelIds,
    std::optional<int> maxElectives) const
{
    co_await local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params group {groupId};

        QStringList presentLevels;
        const local::ResultSet levelRows
            = co_await tx.getAll(u"SELECT id, level_id FROM subject_group_level WHERE subject_group_id = ?"_s, group);
        for (const local::Row& row : levelRows) {
            const QString level = row[u"level_id"].toString();
            if (!levelIds.contains(level))
                co_await tx.execute(u"DELETE FROM subject_group_level WHERE id = ?"_s, local::makeParams(row[u"id"]));
            else
                presentLevels.append(level);
        }
        // Guards against a level given twice: without it, two equal ids in levelIds would insert
        // two rows.
        QStringList addedLevels;
        for (const QString& level : levelIds) {
            if (presentLevels.contains(level) || addedLevels.contains(level))
                continue;
            addedLevels.append(level);
            co_await tx.execute(u"INSERT INTO subject_group_level (id, school_id, subject_group_id, level_id, version) "
                                "VALUES (uuid(), ?, ?, ?, 0)"_s,
                local::makeParams(schoolId, groupId, level));
        }

        // Electives first, then the compulsory ones: a subject in both sets ends compulsory.
        QStringList wantedOrder;
        // Maps a subject to true for compulsory and false for elective; wantedOrder holds each
        // subject once, as the hash has no fixed order. Electives A, B and compulsory B, C give
        // the order A, B, C with false, true, true.
        QHash<QString, bool> wanted;
        for (const QString& subject : electiveSubjectIds) {
            if (!wanted.contains(subject))
                wantedOrder.append(subject);
            wanted.insert(subject, false);
        }
        for (const QString& subject : compulsorySubjectIds) {
            if (!wanted.contains(subject))
                wantedOrder.append(subject);
            wanted.insert(subject, true);
        }

        // No maximum is stored as NULL, which is distinct from a maximum of 0. This is written on
        // each call, without comparing it first.
        co_await tx.execute(u"UPDATE subject_group SET max_electives = ? WHERE id = ?"_s,
            local::makeParams(maxElectives ? QVariant(*maxElectives) : QVariant(), groupId));

        QStringList presentSubjects;
        const local::ResultSet subjectRows = co_await tx.getAll(
            u"SELECT id, subject_id, is_compulsory FROM subject_group_subject WHERE subject_group_id = ?"_s, group);
        for (const local::Row& row : subjectRows) {
            const QString subject = row[u"subject_id"].toString();
            const auto flag = wanted.constFind(subject);
            // The subject is in neither wanted set, so its row goes.
            if (flag == wanted.constEnd()) {
                co_await tx.execute(u"DELETE FROM subject_group_subject WHERE id = ?"_s, local::makeParams(row[u"id"]));
                continue;
            }
            presentSubjects.append(subject);
            // Comparing through isCompulsory treats NULL and 1 as equal: a NULL row wanted as
            // compulsory is left alone, while one wanted as elective is set to 0.
            if (isCompulsory(row[u"is_compulsory"]) != *flag)
                co_await tx.execute(u"UPDATE subject_group_subject SET is_compulsory = ? WHERE id = ?"_s,
                    local::makeParams(*flag ? 1 : 0, row[u"id"]));
        }
        // Only subjects without a stored row are left to insert, with electives before those that
        // are solely compulsory.
        for (const QString& subject : wantedOrder) {
            if (presentSubjects.contains(subject))
                continue;
            co_await tx.execute(
                u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory, "
                "version) VALUES (uuid(), ?, ?, ?, ?, 0)"_s,
                local::makeParams(schoolId, groupId, subject, wanted.value(subject) ? 1 : 0));
        }
    });
}

// Clears the rows that refer to the group before the group itself. Students are kept and only lose
// their link.
QCoro::Task<> SubjectGroupRepository::deleteGroup(QString groupId) const
{
    co_await local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params group {groupId};
        co_await tx.execute(u"DELETE FROM subject_group_subject WHERE subject_group_id = ?"_s, group);
        co_await tx.execute(u"DELETE FROM subject_group_level WHERE subject_group_id = ?"_s, group);
        co_await tx.execute(u"UPDATE student SET subject_group_id = NULL WHERE subject_group_id = ?"_s, group);
        co_await tx.execute(u"DELETE FROM subject_group WHERE id = ?"_s, group);
    });
}

// A new repository for each stream is enough, since it holds no state. The callable delays the use
// of powerSyncDb until liveListOrEmpty asks for the stream.
const state::Family<state::AsyncValue<QList<SubjectGroupRow>>, QString> subjectGroupsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          return ref.stream(
              liveListOrEmpty<SubjectGroupRow>([&] { return SubjectGroupRepository().watchGroups(schoolId); }));
      });

} // namespace quillora::repositories
