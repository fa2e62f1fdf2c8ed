/*
 * Keeps the user's language choice in QSettings, or in memory when the settings cannot be opened.
 * The opening function tries the caller's factory, checks what it returns and picks the store, so
 * callers use either one through the same interface. No choice is written as "auto" and read back
 * as an empty optional.
 */
#include "core/localization/language_preference_store.h"

#include <QLoggingCategory>
#include <QSettings>

#include <exception>

using namespace Qt::StringLiterals;

namespace quillora::l10n {

namespace {

Q_LOGGING_CATEGORY(languageLog, "quillora.language")

const QString kAutomatic = u"auto"_s;

QString preferenceKey()
{
    return QString::fromLatin1(kLanguagePreferenceKey);
}

QString statusText(QSettings::Status status)
{
    // Called only for a status other than NoError, so what remains besides AccessError is a format
    // error.
    return status == QSettings::AccessError ? u"the settings cannot be accessed"_s
                                            : u"the settings file is not in a readable format"_s;
}

} // namespace

QCoro::Task<> InMemoryLanguagePreferenceStore::write(std::optional<AppLanguage> language)
{
    m_language = language;
    co_return;
}

SharedPrefsLanguagePreferenceStore::SharedPrefsLanguagePreferenceStore(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
}

SharedPrefsLanguagePreferenceStore::~SharedPrefsLanguagePreferenceStore() = default;

std::optional<AppLanguage> SharedPrefsLanguagePreferenceStore::read() const
{
    const QVariant stored = m_settings->value(preferenceKey());
    if (!stored.isValid())
        return std::nullopt;
    const QString text = stored.toString();
    if (text == kAutomatic)
        return std::nullopt;
    // A stored text that names no language also reads as no choice, the same as "auto".
    return AppLanguage::tryFromCode(text);
}

QCoro::Task<> SharedPrefsLanguagePreferenceStore::write(std::optional<AppLanguage> language)
{
    m_settings->setValue(preferenceKey(), language ? language->code() : kAutomatic);
    // setValue alone may leave the change in memory for a while; sync writes it out before the
    // task completes.
    m_settings->sync();
    co_return;
}

std::shared_ptr<LanguagePreferenceStore> openLanguagePreferenceStore(
    const std::function<std::unique_ptr<QSettings>()>& open)
{
    QString error;
    try {
        std::unique_ptr<QSettings> settings = open();
        if (!settings)
            error = u"no settings store"_s;
        else if (settings->status() != QSettings::NoError)
            error = statusText(settings->status());
        else
            return std::make_shared<SharedPrefsLanguagePreferenceStore>(std::move(settings));
    } catch (const std::exception& exception) {
        // A throwing factory joins the null and bad-status cases: each leaves its reason in
        // `error` and falls through to the warning.
        error = QString::fromUtf8(exception.what());
    }
    qCWarning(languageLog).noquote() << u"Language preference unavailable (using automatic): "_s + error;
    // A choice written to this store is gone once the store is destroyed.
    return std::make_shared<InMemoryLanguagePreferenceStore>();
}

} // namespace quillora::l10n
