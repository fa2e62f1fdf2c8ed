/*
 * Serves a school's data over two separate routes: the watch methods run SQL on the local database
 * and map each result set, while the other methods send requests through the backend client.
 * Writes of a single column share updateSchool; the uploads store the object first and touch the
 * table afterwards. Some tasks use the repository again after suspending, so it must stay alive
 * until they finish.
 */
#include "features/school/data/school_repository.h"

#include "core/async/clock.h"
#include "core/session/backend_client.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "features/school/domain/branding.h"

#include <QJsonArray>
#include <QJsonObject>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::school {

// The database and the flag are held by reference, so both must outlive the repository. A null
// client is accepted here and reported only when a request needs it, which leaves the watch
// methods usable without one.
SchoolRepository::SchoolRepository(std::shared_ptr<session::BackendClient> client,
    const local::DatabaseHandle& database, const local::ReadyFlag& ready)
    : m_client(std::move(client))
    , m_database(database)
    , m_ready(ready)
{
}

SchoolRepository::SchoolRepository(std::shared_ptr<session::BackendClient> client)
    : SchoolRepository(std::move(client), local::powerSyncDb, local::powerSyncReady)
{
}

state::Stream<std::optional<SchoolView>> SchoolRepository::watchSchool(QString schoolId) const
{
    // Readiness is looked at once per call, before the database is touched; when it is not set, no
    // query is started.
    if (!m_ready) {
        return state::Stream<std::optional<SchoolView>>::of({});
    }
    return state::liveStream(m_database->watch(QString::fromUtf16(kSchoolQuery), {std::move(schoolId)}))
        .map([](const local::ResultSet& rows) {
            // An empty result becomes none here, so first() is called only when a row exists.
            return rows.isEmpty() ? std::nullopt : std::optional(SchoolView::fromRow(rows.first()));
        });
}

// Every request of this class gets its client here. Inside a coroutine the logic_error is held by
// the task and reaches the caller at its co_await.
session::BackendClient& SchoolRepository::client() const
{
    if (!m_client)
        throw std::logic_error("The school repository has no backend client");
    return *m_client;
}

// The arguments are taken by value because the coroutine can suspend at the await, when a caller's
// temporaries may be gone. The id filter confines the update to one school, and a JSON null as the
// value clears the column.
QCoro::Task<> SchoolRepository::updateSchool(QString column, QJsonValue value, QString schoolId) const
{
    QJsonObject values;
    values.insert(column, value);
    session::TableQuery query = client().from(u"school"_s);
    query.update(values).eq(u"id"_s, schoolId);
    co_await query.execute();
}

QCoro::Task<> SchoolRepository::setDefaultLanguage(l10n::DocumentLanguage language, QString schoolId) const
{
    co_await updateSchool(u"default_language"_s, language.code(), std::move(schoolId));
}

QCoro::Task<> SchoolRepository::setFeePaymentMode(FeePaymentMode mode, QString schoolId) const
{
    co_await updateSchool(u"fee_payment_mode"_s, storedName(mode), std::move(schoolId));
}

QCoro::Task<bool> SchoolRepository::acceptsOrgPrograms(QString schoolId) const
{
    session::TableQuery query = client().from(u"school"_s);
    query.select(u"accepts_org_programs"_s).eq(u"id"_s, schoolId).limit(1);
    const QJsonArray rows = co_await query.rows();
    // The && stops before first() on an empty array; a null, absent or non-boolean value is
    // unequal to true and gives false.
    co_return !rows.isEmpty() && rows.first().toObject().value(u"accepts_org_programs"_s) == QJsonValue(true);
}

QCoro::Task<> SchoolRepository::setAcceptsOrgPrograms(bool accepts, QString schoolId) const
{
    co_await updateSchool(u"accepts_org_programs"_s, accepts, std::move(schoolId));
}

QCoro::Task<QString> SchoolRepository::uploadBranding(
    QByteArray bytes, QString fileName, QString schoolId, QString kind) const
{
    // Both checks come before the first request, size first: 4194304 bytes pass, 4194305 throw.
    if (bytes.size() > kBrandingMaxBytes)
        throw BrandingTooLarge();
    const std::optional<QString> extension = brandingExtension(fileName);
    if (!extension)
        throw BrandingNotAnImage();
    // With school "s1", kind "badge", clock 1700000000000 and file "Logo.PNG" this gives
    // "s1/branding/badge_1700000000000.png".
    const QString path = brandingPath(schoolId, kind, async::clock().now().toMSecsSinceEpoch(), *extension);
    session::FileOptions options;
    options.cacheControl = u"3600"_s;
    options.contentType = brandingContentType(*extension);
    options.upsert = true;
    const session::StorageBucket bucket = client().storage(QString::fromUtf16(kSchoolDocumentsBucket));
    co_await bucket.upload(path, std::move(bytes), options);
    // Runs only after the upload has succeeded, so the column is never pointed at an object that
    // failed to store. The path is copied because it is also the answer; schoolId may be moved,
    // this being its last use.
    co_await updateSchool(brandingColumn(kind), path, std::move(schoolId));
    co_return path;
}

QCoro::Task<> SchoolRepository::clearBranding(QString schoolId, QString kind) const
{
    co_await updateSchool(brandingColumn(kind), QJsonValue::Null, std::move(schoolId));
}

QCoro::Task<QByteArray> SchoolRepository::brandingBytes(QString path) const
{
    const session::StorageBucket bucket = client().storage(QString::fromUtf16(kSchoolDocumentsBucket));
    co_return co_await bucket.download(std::move(path));
}

QCoro::Task<> SchoolRepository::saveKyc(KycDetails details) const
{
    session::TableQuery query = client().from(u"school"_s);
    // The details go out as one update, where a series of updateSchool calls could stop halfway;
    // the school's id travels inside the details.
    query.update(kycColumns(details)).eq(u"id"_s, details.schoolId);
    co_await query.execute();
}

QCoro::Task<> SchoolRepository::submitForVerification(std::optional<QString> actorPersonId, QString schoolId) const
{
    // Status and time share one update so that they change together. The time is in UTC, which
    // keeps the text independent of the device's time zone.
    QJsonObject status;
    status.insert(u"verification_status"_s, u"pending"_s);
    status.insert(u"submitted_at"_s, async::clock().now().toUTC().toString(Qt::ISODateWithMs));
    session::TableQuery update = client().from(u"school"_s);
    update.update(status).eq(u"id"_s, schoolId);
    co_await update.execute();
    QJsonObject event;
    event.insert(u"school_id"_s, schoolId);
    event.insert(u"event"_s, u"submitted"_s);
    // Without an actor the key is left out of the insert instead of being sent as null.
    if (actorPersonId)
        event.insert(u"actor_person_id"_s, *actorPersonId);
    // The event comes second: nothing is recorded when the update throws, while a failing insert
    // leaves the status already changed.
    session::TableQuery insert = client().from(u"school_verification_event"_s);
    insert.insert(event);
    co_await insert.execute();
}

QCoro::Task<> SchoolRepository::uploadDocument(QByteArray bytes, QString category, QString docType, QString fileName,
    std::optional<QString> uploadedBy, QString schoolId) const
{
    // Computed once and used for both the upload and the row's storage_path, which keeps the two
    // equal. Unlike uploadBranding, this method checks neither size nor extension and sets no
    // content type.
    const QString path = documentPath(schoolId, category, docType, async::clock().now().toMSecsSinceEpoch(), fileName);
    session::FileOptions options;
    options.cacheControl = u"3600"_s;
    options.upsert = true;
    const session::StorageBucket bucket = client().storage(QString::fromUtf16(kSchoolDocumentsBucket));
    co_await bucket.upload(path, std::move(bytes), options);
    QJsonObject row;
    row.insert(u"school_id"_s, schoolId);
    row.insert(u"category"_s, category);
    row.insert(u"doc_type"_s, docType);
    row.insert(u"storage_path"_s, path);
    row.insert(u"original_name"_s, fileName);
    if (uploadedBy)
        row.insert(u"uploaded_by"_s, *uploadedBy);
    row.insert(u"status"_s, u"uploaded"_s);
    session::TableQuery insert = client().from(u"school_document"_s);
    insert.insert(row);
    co_await insert.execute();
}

QCoro::Task<QString> SchoolRepository::signedDocumentUrl(QString path) const
{
    const session::StorageBucket bucket = client().storage(QString::fromUtf16(kSchoolDocumentsBucket));
    const QUrl url = co_await bucket.createSignedUrl(std::move(path), 600);
    co_return url.toString();
}

state::Stream<QList<SchoolDocView>> SchoolRepository::watchDocuments(QString schoolId) const
{
    if (!m_ready) {
        return state::Stream<QList<SchoolDocView>>::of({});
    }
    return state::liveStream(m_database->watch(QString::fromUtf16(kSchoolDocumentsQuery), {std::move(schoolId)}))
        .map([](const local::ResultSet& rows) {
            QList<SchoolDocView> documents;
            // Appending in turn keeps the order the query gave.
            for (const local::Row& row : rows)
                documents.append(schoolDocFromRow(row));
            return documents;
        });
}

QCoro::Task<std::optional<QString>> SchoolRepository::currentPersonId() const
{
    session::BackendClient& backend = client();
    const std::optional<session::User> user = backend.auth().currentUser();
    if (!user)
        co_return std::nullopt;
    session::TableQuery query = backend.from(u"person"_s);
    query.select(u"id"_s).eq(u"auth_user_id"_s, user->id);
    const std::optional<QJsonObject> row = co_await query.maybeSingle();
    if (!row)
        co_return std::nullopt;
    // A row whose id is not a JSON string gives an empty string here, not none.
    co_return row->value(u"id"_s).toString();
}

const state::Family<state::AsyncValue<std::optional<SchoolView>>, QString> schoolProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(schoolRepositoryProvider);
          return ref.stream(repository->watchSchool(schoolId));
      });

// Works as schoolProvider does, but a school without documents gives an empty list where a missing
// school gives none.
const state::Family<state::AsyncValue<QList<SchoolDocView>>, QString> schoolDocumentsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(schoolRepositoryProvider);
          return ref.stream(repository->watchDocuments(schoolId));
      });

} // namespace quillora::school
