#include "features/school/data/school_repository.h"

#include "core/async/clock.h"
#include "core/session/backend_client.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "features/school/domain/branding.h"

#include <QJsonObject>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::school {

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
    if (!m_ready) {
        return state::Stream<std::optional<SchoolView>>::create([](auto onValue, auto) {
            onValue(std::nullopt);
            return std::function<void()>();
        });
    }
    return state::liveStream(m_database->watch(QString::fromUtf16(kSchoolQuery), {std::move(schoolId)}))
        .map([](const local::ResultSet& rows) {
            return rows.isEmpty() ? std::nullopt : std::optional(SchoolView::fromRow(rows.first()));
        });
}

session::BackendClient& SchoolRepository::client() const
{
    if (!m_client)
        throw std::logic_error("The school repository has no backend client");
    return *m_client;
}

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

QCoro::Task<QString> SchoolRepository::uploadBranding(
    QByteArray bytes, QString fileName, QString schoolId, QString kind) const
{
    if (bytes.size() > kBrandingMaxBytes)
        throw BrandingTooLarge();
    const std::optional<QString> extension = brandingExtension(fileName);
    if (!extension)
        throw BrandingNotAnImage();
    const QString path = brandingPath(schoolId, kind, async::clock().now().toMSecsSinceEpoch(), *extension);
    session::FileOptions options;
    options.cacheControl = u"3600"_s;
    options.contentType = brandingContentType(*extension);
    options.upsert = true;
    const session::StorageBucket bucket = client().storage(QString::fromUtf16(kSchoolDocumentsBucket));
    co_await bucket.upload(path, std::move(bytes), options);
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
    co_return row->value(u"id"_s).toString();
}

const state::Family<state::AsyncValue<std::optional<SchoolView>>, QString> schoolProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(schoolRepositoryProvider);
          return ref.stream(repository->watchSchool(schoolId));
      });

} // namespace quillora::school
