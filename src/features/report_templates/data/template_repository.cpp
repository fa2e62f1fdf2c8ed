/*
 * Stores a school's report card templates, their published versions and their assignments in the
 * local database. A template row holds the working draft, while publish copies a body into a
 * numbered version row, and that version is what resolve reads for a class. The period is stored
 * by name, and the body as JSON that decode turns back into a template. Assignments tie a period
 * and a scope (class, level or school) to a template or a built-in base. Operations that touch
 * several rows run in one write transaction, so they take effect together or not at all.
 */
#include "features/report_templates/data/template_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "quillora_domain/report_template/builtin_templates.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace quillora::report_templates {

namespace {

using repositories::optionalText;

using domain::templates::BuiltinTemplates;
using domain::templates::nameOf;

// A missing value becomes a null QVariant, so that the column gets NULL; the scope tests in the
// queries below tell class, level and school apart by these NULLs.
QVariant nullable(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QString bodyOf(const ReportTemplate& t)
{
    return QString::fromUtf8(t.toJsonText());
}

// Best scope first: the class itself, then its level, then the whole school.
const QString assignmentOfClass
    = u"SELECT a.template_id, a.base_id FROM report_card_template_assignment a JOIN sub_class c ON c.id = ?1 "
      "WHERE a.school_id = c.school_id AND a.period = ?2 AND (a.sub_class_id = c.id "
      "OR (a.sub_class_id IS NULL AND a.level_id IS NOT NULL AND a.level_id = c.level_id) "
      "OR (a.sub_class_id IS NULL AND a.level_id IS NULL)) "
      "ORDER BY CASE WHEN a.sub_class_id IS NOT NULL THEN 0 WHEN a.level_id IS NOT NULL THEN 1 ELSE 2 END LIMIT 1"_s;

// The highest number wins, so publishing again replaces what resolve finds, while the older
// versions stay in the table.
const QString newestVersion = u"SELECT id, body FROM report_card_template_version WHERE template_id = ? "
                              "ORDER BY number DESC LIMIT 1"_s;

} // namespace

// Always yields a template, whatever the body holds. A null body is read as an empty object; text
// that does not parse, or parses to something else such as an array, gives the standard built-in
// instead.
ReportTemplate TemplateRepository::decode(const QVariant& body, const QString& templateId)
{
    const QByteArray text = body.isNull() ? QByteArray("{}") : body.toString().toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    ReportTemplate decoded = error.error == QJsonParseError::NoError && document.isObject()
        ? ReportTemplate::fromJson(document.object())
        : BuiltinTemplates::byId(u"builtin:standard"_s);
    // The row's id replaces the one from the body or the built-in, so the result still points to
    // the stored template.
    decoded.id = templateId;
    return decoded;
}

// Looks for the closest assignment, then for the newest published version of its template. With a
// class assignment and a level assignment for the same period, the class one is used. The second
// member of the result is the version's id, or empty when a built-in is used.
QCoro::Task<ResolvedTemplate> TemplateRepository::resolve(ReportPeriod period, QString classId) const
{
    const local::Params params {classId, nameOf(period)};
    auto findAssignment = local::powerSyncDb->getOptional(assignmentOfClass, params);
    const std::optional<local::Row> assignment = co_await findAssignment;
    std::optional<QString> baseId;
    if (assignment) {
        baseId = optionalText((*assignment)[u"base_id"]);
        if (const auto templateId = optionalText((*assignment)[u"template_id"])) {
            const local::Params version {*templateId};
            auto findNewest = local::powerSyncDb->getOptional(newestVersion, version);
            const std::optional<local::Row> newest = co_await findNewest;
            // A template that was never published has no version row. The code then falls through
            // to the assignment's own base, and the draft is not used.
            if (newest)
                co_return ResolvedTemplate {decode((*newest)[u"body"], *templateId), (*newest)[u"id"].toString()};
        }
    }
    ReportTemplate builtin = BuiltinTemplates::byId(baseId.value_or(QString()));
    // A built-in is looked up by id alone, so the period asked for is written into it here; a
    // stored version keeps the period from its body.
    builtin.period = period;
    co_return ResolvedTemplate {std::move(builtin), std::nullopt};
}

state::Stream<QList<SchoolTemplateRow>> TemplateRepository::watch(QString schoolId) const
{
    const local::Params params {std::move(schoolId)};
    // A NULL is_archived counts as not archived, so such rows stay in the list. The body decoded
    // here is the draft, which can differ from the newest published version.
    auto query
        = local::powerSyncDb->watch(u"SELECT id, name, period, published_version, body FROM report_card_template "
                                    "WHERE school_id = ? AND COALESCE(is_archived, 0) = 0 ORDER BY name"_s,
            params);
    return state::liveStream(std::move(query)).map([](const local::ResultSet& rows) {
        QList<SchoolTemplateRow> list;
        list.reserve(rows.size());
        for (const local::Row& row : rows) {
            const QString id = row[u"id"].toString();
            list.append({id, row[u"name"].isNull() ? QString() : row[u"name"].toString(),
                periodFromName(row[u"period"].toString()), row[u"published_version"].toInt(),
                decode(row[u"body"], id)});
        }
        return list;
    });
}

state::Stream<QList<TemplateAssignment>> TemplateRepository::watchAssignments(QString schoolId) const
{
    const local::Params params {std::move(schoolId)};
    auto query = local::powerSyncDb->watch(u"SELECT base_id, level_id, period, sub_class_id, template_id "
                                           "FROM report_card_template_assignment WHERE school_id = ?"_s,
        params);
    return state::liveStream(std::move(query)).map([](const local::ResultSet& rows) {
        QList<TemplateAssignment> list;
        list.reserve(rows.size());
        for (const local::Row& row : rows) {
            list.append({optionalText(row[u"base_id"]), optionalText(row[u"level_id"]),
                periodFromName(row[u"period"].toString()), optionalText(row[u"sub_class_id"]),
                optionalText(row[u"template_id"])});
        }
        return list;
    });
}

QCoro::Task<QString> TemplateRepository::create(ReportTemplate source, QString name, QString schoolId) const
{
    // The id is fetched before the insert because it is needed three times: in the row, inside the
    // JSON body and as the result.
    auto newId = local::powerSyncDb->get(u"SELECT uuid() AS id"_s);
    const local::Row made = co_await newId;
    const QString id = made[u"id"].toString();
    // This must be read before `source` is moved from below. A copy of a built-in remembers that
    // built-in as its base; a copy of a school's own template gets NULL.
    const std::optional<QString> baseId
        = BuiltinTemplates::isBuiltinId(source.id) ? std::optional(source.id) : std::nullopt;
    ReportTemplate copy = std::move(source);
    copy.id = id;
    copy.name = {name, name};
    const local::Params params {id, schoolId, nullable(baseId), name.trimmed(), nameOf(copy.period), bodyOf(copy)};
    // The published version starts at 0, so the first publish makes number 1. Until then there is
    // no version row, and a class assigned to this template gets a built-in.
    auto insert = local::powerSyncDb->execute(
        u"INSERT INTO report_card_template (id, school_id, base_id, name, period, body, published_version, "
        "is_archived, version) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0)"_s,
        params);
    co_await insert;
    co_return id;
}

QCoro::Task<> TemplateRepository::rename(QString templateId, QString name) const
{
    const local::Params params {name.trimmed(), templateId};
    auto update = local::powerSyncDb->execute(u"UPDATE report_card_template SET name = ? WHERE id = ?"_s, params);
    co_await update;
}

// Overwrites the draft and leaves published_version and the version rows alone, so resolve goes on
// returning what was last published.
QCoro::Task<> TemplateRepository::saveDraft(QString templateId, ReportTemplate draft, QString name) const
{
    const local::Params params {name.trimmed(), nameOf(draft.period), bodyOf(draft), templateId};
    auto update = local::powerSyncDb->execute(
        u"UPDATE report_card_template SET name = ?, period = ?, body = ? WHERE id = ?"_s, params);
    co_await update;
}

// Writes the given template as the draft and as a new version with the same body, so right after
// publishing the two agree. The result is the new version's number.
QCoro::Task<int> TemplateRepository::publish(QString templateId, QString name, std::optional<QString> publisherId,
    QString schoolId, ReportTemplate published) const
{
    const QString body = bodyOf(published);
    const QString period = nameOf(published.period);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // The lambda refers to this function's variables, which is sound because the function waits
    // for the transaction below before its frame ends.
    const auto write = [&](local::WriteContext& tx) -> QCoro::Task<int> {
        const local::Params row {templateId};
        // A missing template fails here and nothing is written.
        auto read = tx.get(u"SELECT published_version FROM report_card_template WHERE id = ?"_s, row);
        const local::Row current = co_await read;
        // Reading and raising the number inside the transaction keeps the count and the version
        // rows in step: a template at 2 goes to 3, and the version inserted below is also 3.
        const int number = current[u"published_version"].toInt() + 1;
        const local::Params update {name.trimmed(), period, body, number, templateId};
        auto updateRow
            = tx.execute(u"UPDATE report_card_template SET name = ?, period = ?, body = ?, published_version = ? "
                         "WHERE id = ?"_s,
                update);
        co_await updateRow;
        const local::Params version {schoolId, templateId, number, body, nullable(publisherId), now};
        auto insertVersion
            = tx.execute(u"INSERT INTO report_card_template_version (id, school_id, template_id, number, body, "
                         "published_by, published_at, version) VALUES (uuid(), ?, ?, ?, ?, ?, ?, 0)"_s,
                version);
        co_await insertVersion;
        co_return number;
    };
    auto transaction = local::powerSyncDb->writeTransaction(write);
    co_return co_await transaction;
}

// The template is hidden and not deleted, and its versions remain. Its assignments must go in the
// same transaction, because resolve does not look at is_archived and would still find the template
// through them.
QCoro::Task<> TemplateRepository::archive(QString templateId) const
{
    const auto write = [&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params params {templateId};
        auto hide = tx.execute(u"UPDATE report_card_template SET is_archived = 1 WHERE id = ?"_s, params);
        co_await hide;
        auto dropAssignments
            = tx.execute(u"DELETE FROM report_card_template_assignment WHERE template_id = ?"_s, params);
        co_await dropAssignments;
    };
    auto transaction = local::powerSyncDb->writeTransaction(write);
    co_await transaction;
}

QCoro::Task<> TemplateRepository::assign(ReportPeriod period, QString schoolId, std::optional<QString> classId,
    std::optional<QString> templateId, std::optional<QString> baseId, std::optional<QString> levelId) const
{
    // The choice is filled by position, and its order (class, level, template, base) differs from
    // this function's parameters, so keep the two apart when adding a field.
    auto transaction = assignAll(std::move(schoolId),
        {AssignmentChoice {period, std::move(classId), std::move(levelId), std::move(templateId), std::move(baseId)}});
    co_await transaction;
}

// Replaces the assignment of each choice's scope, in list order and in one transaction. If two
// choices name the same scope and period, the later one remains.
QCoro::Task<> TemplateRepository::assignAll(QString schoolId, QList<AssignmentChoice> choices) const
{
    const auto write = [&](local::WriteContext& tx) -> QCoro::Task<> {
        for (const AssignmentChoice& choice : choices) {
            // A class assignment never records a level.
            const std::optional<QString> scopeLevel = choice.classId ? std::nullopt : choice.levelId;
            const QString periodName = nameOf(choice.period);
            // For class c1 with level l1 the scope is level NULL and class c1; for level l1 alone
            // it is level l1 and class NULL; with neither, both are NULL and the scope is the
            // school.
            const local::Params scope {schoolId, periodName, nullable(scopeLevel), nullable(choice.classId)};
            // IS is needed here in place of =, because in SQL a comparison with = NULL matches no
            // row, and the old level or school assignment would stay beside the new one.
            auto dropScope = tx.execute(u"DELETE FROM report_card_template_assignment WHERE school_id = ? "
                                        "AND period = ? AND level_id IS ? AND sub_class_id IS ?"_s,
                scope);
            co_await dropScope;
            // A choice with neither template nor base just clears its scope, so resolve falls back
            // to the next wider assignment or to a built-in.
            if (!choice.templateId && !choice.baseId)
                continue;
            const local::Params row {schoolId, nullable(scopeLevel), nullable(choice.classId), periodName,
                nullable(choice.templateId), nullable(choice.baseId)};
            auto insertAssignment
                = tx.execute(u"INSERT INTO report_card_template_assignment (id, school_id, level_id, sub_class_id, "
                             "period, template_id, base_id, version) VALUES (uuid(), ?, ?, ?, ?, ?, ?, 0)"_s,
                    row);
            co_await insertAssignment;
        }
    };
    auto transaction = local::powerSyncDb->writeTransaction(write);
    co_await transaction;
}

} // namespace quillora::report_templates
