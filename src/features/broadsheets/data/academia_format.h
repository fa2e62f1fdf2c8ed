#pragma once

#include "quillora_domain/broadsheets/broadsheet.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quillora::l10n {
class AppLocalizations;
}

// The texts every results screen and document prints, in the language of the catalogue given: English, French, or
// both with the bilingual catalogue.
namespace quillora::broadsheets {

// A text of both languages: with the bilingual catalogue both sides (a blank side takes the other's text), once
// when equal, else "English / French"; otherwise the catalogue's side, or the other when that one is blank.
[[nodiscard]] QString acLocal(const l10n::AppLocalizations& catalogue, const tpl::LocalText& text);
// "1st", "2e", "2nd / 2e"; with a tie " (tie)" / " ex aequo" after it.
[[nodiscard]] QString acRank(const l10n::AppLocalizations& catalogue, int rank, bool tie);
// One decimal, halves away from zero; the empty text without a value.
[[nodiscard]] QString acNum(std::optional<double> value);
// 07/03/2011.
[[nodiscard]] QString acDate(const QDate& date);
// A share as a whole percentage in the catalogue's typography: 2 of 3 is "67%", in French "67 %".
[[nodiscard]] QString acPercent(const l10n::AppLocalizations& catalogue, double fraction);
// The six figures of a sheet as (label, value): pupils, pupils with an average, mean, pass rate, highest, lowest.
[[nodiscard]] QList<std::pair<QString, QString>> acSummaryItems(
    const Broadsheet& sheet, const l10n::AppLocalizations& catalogue);
// A department's name, "Other subjects" when it has none.
[[nodiscard]] QString acDepartmentName(const l10n::AppLocalizations& catalogue, const QString& name);

// The catalogue's forms: bilingual, else French or English.
[[nodiscard]] bool isBilingual(const l10n::AppLocalizations& catalogue);
[[nodiscard]] bool isFrench(const l10n::AppLocalizations& catalogue);
// A fixed text of this module in the catalogue's language(s), joined as the catalogue joins its own.
[[nodiscard]] QString acFixed(const l10n::AppLocalizations& catalogue, const QString& english, const QString& french);

} // namespace quillora::broadsheets
