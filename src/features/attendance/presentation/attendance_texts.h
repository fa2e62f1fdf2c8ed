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

// "Period <n>" / "Période <n>".
QString periodText(const l10n::AppLocalizations& texts, int period);
// "Mark attendance (<n> ticked)" / "Enregistrer l'appel (<n> coché·e·s)".
QString markTickedText(const l10n::AppLocalizations& texts, int ticked);
// A share as a whole percentage, rounded half away from zero: "83%".
QString percentText(double share);

} // namespace quillora::attendance
