#pragma once

#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::attendance {

// The register's texts with a value, in the screen's language (English or French).

// "Total <n>", the same in both languages.
QString totalCountText(const l10n::AppLocalizations& texts, int pupils);
// "School attendance  ·  <date>" / "Présence de l'établissement  ·  <date>".
QString schoolDayTitle(const l10n::AppLocalizations& texts, const QString& date);
// "The change was not saved: <error>" / "La modification n'a pas été enregistrée : <error>".
QString statusNotSavedText(const l10n::AppLocalizations& texts, const QString& error);

} // namespace quillora::attendance
