/*
 * Chooses the interface language from the user, the school and the device in turn, and reads a
 * school's stored setting. The same setting has two readings: "bilingual" gives no interface
 * language but a bilingual document language.
 */
#include "core/localization/interface_language.h"

#include "l10n/catalogues.h"

namespace quillora::l10n {

namespace {

QString storedCode(const QVariant& defaultLanguage)
{
    // NULL and a missing row both become an empty code, which each reader handles in its own way.
    return defaultLanguage.isNull() ? QString() : defaultLanguage.toString();
}

} // namespace

std::optional<AppLanguage> deviceLanguage(const QLocale& deviceLocale)
{
    return AppLanguage::tryFromCode(localeLanguageCode(deviceLocale));
}

AppLanguage resolveUiLanguage(std::optional<AppLanguage> userChoice,
    const std::function<std::optional<AppLanguage>()>& activeSchoolLanguage, const QLocale& deviceLocale)
{
    if (userChoice)
        return *userChoice;
    // The callback must not be empty once this is reached, as calling an empty std::function
    // throws.
    if (const auto school = activeSchoolLanguage())
        return *school;
    return deviceLanguage(deviceLocale).value_or(AppLanguage::en);
}

std::optional<AppLanguage> schoolInterfaceLanguage(const QVariant& defaultLanguage)
{
    return AppLanguage::tryFromCode(storedCode(defaultLanguage));
}

DocumentLanguage schoolDocumentLanguage(const QVariant& defaultLanguage)
{
    return DocumentLanguage::fromCode(storedCode(defaultLanguage));
}

} // namespace quillora::l10n
