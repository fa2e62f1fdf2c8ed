#pragma once

#include "l10n/app_localizations.h"

// The mark sheet's interface texts with values: the sequence banner, the remark sheet, the reopen sheet and the
// fill prompt, in the interface catalogue's language (French for "fr", else English). They are shown on
// screen only, never printed, so they have no bilingual form.
namespace quillora::l10n {

// `names` are sequence names joined by ", ".
[[nodiscard]] QString gradesLockedBanner(const AppLocalizations& texts, const MessageValue& names);
[[nodiscard]] QString gradesNotYetOpenBanner(const AppLocalizations& texts, const MessageValue& names);
[[nodiscard]] QString gradesRemarkTitle(const AppLocalizations& texts, const MessageValue& pupil);
[[nodiscard]] QString gradesRemarkFieldLabel(const AppLocalizations& texts, const MessageValue& column);
[[nodiscard]] QString gradesReopenTitle(const AppLocalizations& texts, const MessageValue& sequence);
[[nodiscard]] QString gradesReopenedUntil(const AppLocalizations& texts, const MessageValue& date);
[[nodiscard]] QString gradesFillValueLabel(const AppLocalizations& texts, const MessageValue& maximum);

} // namespace quillora::l10n
