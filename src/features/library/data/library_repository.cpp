/*
 * Lists library materials from the local database and changes them through the backend client. A
 * submission is stored as a file first and then as a table row, either published at once or
 * pending; a pending row is then published or rejected, and promotion also adds a copy to the
 * general library. Every review goes through one guarded update that succeeds only while the row
 * is still pending. The providers at the end expose the lists and give empty ones while the local
 * database is not ready.
 */
#include "features/library/data/library_repository.h"

#include "core/session/auth_client.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/backend_error.h"
#include "core/session/storage_bucket.h"
#include "core/session/table_query.h"
#include "core/state/ref.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "features/library/data/material_rows.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::library {

namespace {

const QString kLibraryBucket = u"library"_s;
const QString kLibraryTable = u"library_material"_s;
// Tries of a fresh name when an object already holds one (two uploads in one millisecond).
constexpr int kLibraryNameTries = 8;

// The shared path of the three material lists: each result set from the watched query becomes a
// complete new list, in the order of the SQL.
state::Stream<QList<LibraryMaterial>> libraryLiveList(QString sql, local::Params params)
{
    return state::liveStream(local::powerSyncDb->watch(std::move(sql), std::move(params)))
        .map([](const local::ResultSet& rows) {
            QList<LibraryMaterial> list;
            list.reserve(rows.size());
            for (const local::Row& row : rows)
                list.append(materialFromRow(row));
            return list;
        });
}

// An absent value leaves the column out altogether instead of sending null, so an update does not
// touch what the row already holds there.
void putIfKnown(QJsonObject& values, const QString& column, const std::optional<QString>& value)
{
    if (value)
        values.insert(column, *value);
}

// The general copy of a submission has an id of its own that a second promotion finds again.
QString generalCopyId(const QString& materialId)
{
    // A version 5 UUID is a hash of namespace and name, so the same material id gives the same
    // copy id each time. Changing the namespace text would give new ids, and existing copies would
    // no longer be recognised.
    static const QUuid space = QUuid::createUuidV5(QUuid(), u"quillora-library-general-copy"_s);
    return QUuid::createUuidV5(space, materialId).toString(QUuid::WithoutBraces);
}

} // namespace

// An empty clock falls back to the current UTC time. The same clock supplies both the file names
// and the row timestamps.
LibraryRepository::LibraryRepository(std::shared_ptr<session::BackendClient> client, Clock clock)
    : m_client(std::move(client))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

state::Stream<QList<LibraryMaterial>> LibraryRepository::watchPending(QString schoolId) const
{
    // Oldest first, so the submission that has waited longest heads the list.
    return libraryLiveList(u"SELECT * FROM library_material\nWHERE school_id = ? AND status = 'pending'\n"
                           "ORDER BY created_at ASC"_s,
        {std::move(schoolId)});
}

state::Stream<QList<LibraryMaterial>> LibraryRepository::watchSchool(QString schoolId) const
{
    // A published row without a published_at is placed by its created_at instead, so it still
    // sorts among the others by date.
    return libraryLiveList(u"SELECT * FROM library_material\n"
                           "WHERE scope = 'school' AND status = 'published' AND school_id = ?\n"
                           "ORDER BY COALESCE(published_at, created_at) DESC"_s,
        {std::move(schoolId)});
}

state::Stream<QList<LibraryMaterial>> LibraryRepository::watchGeneral() const
{
    return libraryLiveList(u"SELECT * FROM library_material\nWHERE scope = 'general' AND status = 'published'\n"
                           "ORDER BY COALESCE(published_at, created_at) DESC"_s,
        {});
}

// The id is taken by value, as in the other coroutines here: the parameter then lives in the
// coroutine frame and stays valid across the await.
QCoro::Task<QList<std::pair<QString, QString>>> LibraryRepository::departments(QString schoolId) const
{
    const local::Params params {std::move(schoolId)};
    auto reading
        = local::powerSyncDb->getAll(u"SELECT id, name FROM department WHERE school_id = ? ORDER BY name"_s, params);
    const local::ResultSet rows = co_await reading;
    QList<std::pair<QString, QString>> pairs;
    for (const local::Row& row : rows)
        pairs.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return pairs;
}

QString LibraryRepository::objectPath(LibraryScope scope, const std::optional<QString>& schoolId,
    LibraryMaterialType type, qint64 ms, const QString& fileName)
{
    // Only the part after the last dot counts: "notes.tar.gz" gives "gz", and a name without a dot
    // gives "bin". With school "s1" and ms 1700000000000 the first becomes "school/s1/", the type
    // name, then "_1700000000000.gz". The general scope ignores the school id.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? u"bin"_s : fileName.mid(dot + 1);
    const QString folder = scope == LibraryScope::general ? u"general"_s : u"school/"_s + schoolId.value_or(QString());
    return folder + u'/' + libraryMaterialTypeName(type) + u'_' + QString::number(ms) + u'.' + extension;
}

QString LibraryRepository::now() const
{
    // Converted to UTC so that the text ends in "Z" and does not depend on the machine's time
    // zone, as in "2026-08-05T09:30:00.000Z".
    return m_clock().toUTC().toString(Qt::ISODateWithMs);
}

// Stores the bytes before inserting the row, so a failed upload leaves no row that points to a
// missing file. Returns the id of the inserted row.
QCoro::Task<QString> LibraryRepository::uploadMaterial(MaterialUpload upload) const
{
    const session::StorageBucket bucket = m_client->storage(kLibraryBucket);
    qint64 ms = m_clock().toMSecsSinceEpoch();
    QString path;
    // Each retry moves the name on by one millisecond, so a start at ms tries ms to ms + 7 at
    // most.
    for (int attempt = 0;; ++attempt, ++ms) {
        path = objectPath(upload.scope, upload.schoolId, upload.type, ms, upload.fileName);
        try {
            // With upsert off, a name already taken is reported as an error instead of overwriting
            // another upload.
            auto storing = bucket.upload(path, upload.bytes, {.cacheControl = u"3600"_s, .upsert = false});
            co_await storing;
            break;
        } catch (const session::StorageException& error) {
            // Only a taken name is worth another try; other storage errors, and the eighth
            // collision, go to the caller.
            if (error.code() != u"Duplicate"_s || attempt + 1 >= kLibraryNameTries)
                throw;
        }
    }
    QJsonObject row {{u"scope"_s, libraryScopeName(upload.scope)}};
    // A general material is written without a school_id even if the upload carries one.
    if (upload.scope == LibraryScope::school)
        putIfKnown(row, u"school_id"_s, upload.schoolId);
    row.insert(u"title"_s, upload.title);
    row.insert(u"authors"_s, upload.authors);
    row.insert(u"description"_s, upload.description);
    putIfKnown(row, u"category_name"_s, upload.categoryName);
    putIfKnown(row, u"department_id"_s, upload.departmentId);
    row.insert(u"material_type"_s, libraryMaterialTypeName(upload.type));
    row.insert(u"storage_bucket"_s, kLibraryBucket);
    row.insert(u"storage_path"_s, path);
    row.insert(u"original_name"_s, upload.fileName);
    row.insert(u"size_bytes"_s, qint64(upload.bytes.size()));
    row.insert(u"status"_s, materialStatusName(upload.review ? MaterialStatus::pending : MaterialStatus::published));
    putIfKnown(row, u"uploaded_by"_s, upload.uploaderId);
    putIfKnown(row, u"uploaded_by_role"_s, upload.uploaderRole);
    // A material that awaits review has no publication time yet; approveToSchool sets it later.
    row.insert(u"published_at"_s, upload.review ? QJsonValue() : QJsonValue(now()));
    auto inserting = m_client->from(kLibraryTable).insert(row).select(u"id"_s).single();
    const QJsonObject inserted = co_await inserting;
    co_return inserted.value(u"id"_s).toString();
}

// The common step of approval and rejection. The status filter makes the check and the change one
// update, so when two reviewers act on the same material the second matches no row and gets the
// error instead of overwriting the first decision.
QCoro::Task<> LibraryRepository::review(QString materialId, QJsonObject values) const
{
    auto updating = m_client->from(kLibraryTable)
                        .update(values)
                        .eq(u"id"_s, materialId)
                        .eq(u"status"_s, materialStatusName(MaterialStatus::pending))
                        .select(u"id"_s)
                        .rows();
    // The update returns the ids it changed. Matching nothing is not an error in itself, so the
    // empty array has to be tested.
    const QJsonArray changed = co_await updating;
    if (changed.isEmpty())
        throw std::runtime_error("the material is no longer waiting for review");
}

QCoro::Task<> LibraryRepository::approveToSchool(QString materialId, std::optional<QString> reviewerId) const
{
    // Read once, so that validated_at and published_at are exactly equal.
    const QString at = now();
    QJsonObject values {{u"status"_s, materialStatusName(MaterialStatus::published)}};
    putIfKnown(values, u"validated_by"_s, reviewerId);
    values.insert(u"validated_at"_s, at);
    values.insert(u"published_at"_s, at);
    auto reviewing = review(std::move(materialId), values);
    co_await reviewing;
}

// Publishes the submission in its school and then adds a separate general row for it. If the first
// step throws, because the material is no longer pending, no copy is made.
QCoro::Task<> LibraryRepository::promoteToGeneral(LibraryMaterial material, std::optional<QString> reviewerId) const
{
    const QString at = now();
    // The submission first: a submission rejected meanwhile is never copied to the general library.
    auto publishing = approveToSchool(material.id, reviewerId);
    co_await publishing;
    // The copy carries no school or department, since it belongs to the general library.
    QJsonObject copy {{u"id"_s, generalCopyId(material.id)}, {u"scope"_s, u"general"_s}, {u"title"_s, material.title},
        {u"authors"_s, material.authors}, {u"description"_s, material.description},
        {u"category_name"_s, material.categoryName},
        {u"material_type"_s, libraryMaterialTypeName(material.materialType)}, {u"storage_bucket"_s, kLibraryBucket}};
    // Both rows name the same stored object; the file itself is not duplicated.
    putIfKnown(copy, u"storage_path"_s, material.storagePath);
    if (material.sizeBytes)
        copy.insert(u"size_bytes"_s, *material.sizeBytes);
    copy.insert(u"status"_s, materialStatusName(MaterialStatus::published));
    // The reviewer is recorded as the uploader of the copy as well as its validator.
    putIfKnown(copy, u"uploaded_by"_s, reviewerId);
    putIfKnown(copy, u"validated_by"_s, reviewerId);
    copy.insert(u"validated_at"_s, at);
    copy.insert(u"published_at"_s, at);
    // If a row with the derived id exists already, it is kept as it is and no second copy appears.
    auto inserting
        = m_client->from(kLibraryTable).upsert(copy, {.onConflict = u"id"_s, .ignoreDuplicates = true}).execute();
    co_await inserting;
}

QCoro::Task<> LibraryRepository::reject(QString materialId, QString reason, std::optional<QString> reviewerId) const
{
    QJsonObject values {
        {u"status"_s, materialStatusName(MaterialStatus::rejected)}, {u"rejection_reason"_s, std::move(reason)}};
    // The validated_by and validated_at columns record who decided and when for a rejection too;
    // published_at is left alone.
    putIfKnown(values, u"validated_by"_s, reviewerId);
    values.insert(u"validated_at"_s, now());
    auto reviewing = review(std::move(materialId), values);
    co_await reviewing;
}

// Removes the table row only. The stored object stays, and a general copy that names the same path
// can still use it.
QCoro::Task<> LibraryRepository::deleteMaterial(QString materialId) const
{
    auto removing = m_client->from(kLibraryTable).remove().eq(u"id"_s, materialId).select(u"id"_s).rows();
    const QJsonArray removed = co_await removing;
    // A delete that matches no row still completes normally, so the returned ids are what shows
    // whether something was removed.
    if (removed.isEmpty())
        throw std::runtime_error("the material could not be removed");
}

QCoro::Task<QUrl> LibraryRepository::signedUrl(QString path) const
{
    auto signing = m_client->storage(kLibraryBucket).createSignedUrl(std::move(path), 3600);
    co_return co_await signing;
}

QCoro::Task<QByteArray> LibraryRepository::downloadBytes(QString path) const
{
    auto fetching = m_client->storage(kLibraryBucket).download(std::move(path));
    co_return co_await fetching;
}

// Maps the signed-in account to its person row, whose id is not the account's own. The result is
// empty without a session, with an empty user id, or when no person is linked to the account.
QCoro::Task<std::optional<QString>> LibraryRepository::currentPersonId() const
{
    const std::optional<session::Session> current = m_client->auth().currentSession();
    if (!current || current->user.id.isEmpty())
        co_return std::nullopt;
    auto reading = m_client->from(u"person"_s).select(u"id"_s).eq(u"auth_user_id"_s, current->user.id).maybeSingle();
    const std::optional<QJsonObject> person = co_await reading;
    if (!person)
        co_return std::nullopt;
    co_return person->value(u"id"_s).toString();
}

const state::Provider<std::shared_ptr<const LibraryRepository>> libraryRepositoryProvider = state::provider(
    [](state::Ref& ref) {
        // Watching the client means the repository is built again when the client is replaced, and
        // the providers below that watch the repository follow.
        return std::make_shared<const LibraryRepository>(ref.watch(session::backendClientProvider));
    },
    state::keepAlive);

const state::Family<state::AsyncValue<QList<LibraryMaterial>>, QString> libraryPendingProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          // One live list per school id. The check comes before watchPending is called, so the
          // local database is not queried until it is ready; until then the stream holds a single
          // empty list.
          const auto repository = ref.watch(libraryRepositoryProvider);
          return ref.stream(local::powerSyncReady ? repository->watchPending(schoolId)
                                                  : state::Stream<QList<LibraryMaterial>>::of({}));
      });

const state::Family<state::AsyncValue<QList<LibraryMaterial>>, QString> schoolLibraryProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(libraryRepositoryProvider);
          return ref.stream(local::powerSyncReady ? repository->watchSchool(schoolId)
                                                  : state::Stream<QList<LibraryMaterial>>::of({}));
      });

const state::Provider<state::AsyncValue<QList<LibraryMaterial>>> generalLibraryProvider
    = state::provider([](state::Ref& ref) {
          // The general library has no school filter, so this is a single provider and not a
          // family.
          const auto repository = ref.watch(libraryRepositoryProvider);
          return ref.stream(
              local::powerSyncReady ? repository->watchGeneral() : state::Stream<QList<LibraryMaterial>>::of({}));
      });

const state::Family<state::AsyncValue<QList<std::pair<QString, QString>>>, QString> schoolDepartmentsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(libraryRepositoryProvider);
          // Departments are read once as a task, not watched, so a later change in the table does
          // not show by itself. The fallback lambda is called on the spot and must stay free of
          // captures: the lambda object is a temporary, and a coroutine that resumed after it was
          // gone could not read them.
          return ref.task(local::powerSyncReady
                  ? repository->departments(schoolId)
                  : []() -> QCoro::Task<QList<std::pair<QString, QString>>> { co_return {}; }());
      });

} // namespace quillora::library
