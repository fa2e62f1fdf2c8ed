#pragma once

#include "l10n/app_localizations.h"

// The report cards page's and pupil sheet's texts with values, in the interface catalogue's language (French for
// "fr", else English). They are shown on screen only, never printed.
namespace quillora::l10n {

// Above the results of a term without start or end date.
[[nodiscard]] QString reportCardsTermWithoutDates(const AppLocalizations& texts, const MessageValue& term);
// After a release whose card could not be stored.
[[nodiscard]] QString reportCardsNotStoredForFamilies(const AppLocalizations& texts, int count);
// Export of a pupil whose results are held for fees.
[[nodiscard]] QString reportCardsHeldForFees(const AppLocalizations& texts, const MessageValue& name);
// A card preview that could not be drawn.
[[nodiscard]] QString reportCardsPreviewFailed(const AppLocalizations& texts, const MessageValue& error);

// The class cards viewer: the status line while the cards are computed and once they are drawn, the choices of
// the whole class and of the ticked pupils, and the end of a bulk step.
[[nodiscard]] QString reportCardsComputing(const AppLocalizations& texts, int cards);
[[nodiscard]] QString reportCardsViewerCount(const AppLocalizations& texts, int cards);
[[nodiscard]] QString reportCardsPrintAll(const AppLocalizations& texts, int cards);
[[nodiscard]] QString reportCardsPrintTicked(const AppLocalizations& texts, int cards);
[[nodiscard]] QString reportCardsBulkDone(const AppLocalizations& texts, int cards);

} // namespace quillora::l10n
