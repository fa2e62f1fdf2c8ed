/*
 * Gives a school's default language from the local database, as a stream that follows changes or
 * as a single read. Both run the same statement with the school id as its one parameter, and both
 * give an empty QVariant when no row comes back. The source holds references to the database
 * handle and the ready flag, so both must outlive it.
 */
#include "data/local/local_school_language_source.h"

#include "core/localization/interface_language.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::l10n {

namespace {

const QString kColumn = u"default_language"_s;

QString schoolLanguageQuery()
{
    return QString::fromUtf16(kSchoolLanguageQuery);
}

} // namespace

LocalSchoolLanguageSource::LocalSchoolLanguageSource(
    const local::DatabaseHandle& database, const local::ReadyFlag& ready)
    : m_database(database)
    , m_ready(ready)
{
}

bool LocalSchoolLanguageSource::isReady() const
{
    // The two query methods do not look at this flag themselves, so callers check it first.
    return m_ready;
}

state::Stream<QVariant> LocalSchoolLanguageSource::watchDefaultLanguage(QString schoolId) const
{
    return state::liveStream(m_database->watch(schoolLanguageQuery(), {std::move(schoolId)}))
        .map([](const local::ResultSet& rows) { return rows.isEmpty() ? QVariant() : rows.first().value(kColumn); });
}

QCoro::Task<QVariant> LocalSchoolLanguageSource::readDefaultLanguage(QString schoolId) const
{
    // A named local lives in the coroutine frame and so stays valid across the wait.
    const local::Params params {std::move(schoolId)};
    const std::optional<local::Row> row = co_await m_database->getOptional(schoolLanguageQuery(), params);
    co_return row ? row->value(kColumn) : QVariant();
}

std::shared_ptr<const SchoolLanguageSource> deviceSchoolLanguageSource()
{
    return std::make_shared<const LocalSchoolLanguageSource>(local::powerSyncDb, local::powerSyncReady);
}

QCoro::Task<DocumentLanguage> readSchoolDocumentLanguage(QString schoolId)
{
    co_return co_await readSchoolDocumentLanguage(deviceSchoolLanguageSource(), std::move(schoolId));
}

} // namespace quillora::l10n
