#pragma once

#include "l10n/app_localizations.h"

#include <memory>

// The message catalogue of the interface language, as the screen kit shows it.
namespace quillora::widgets {

using UiTexts = l10n::AppLocalizations;

// The catalogue of the interface language; English until the application sets one.
const UiTexts& uiTexts();
// The English catalogue, for views that may show where no language is known.
const UiTexts& englishTexts();
// Changes the interface catalogue and redraws what every window shows in the new
// language, in place: each text set through followLanguage (language_follow.h) is set again from its message,
// then every widget is told (QEvent::LanguageChange) so that the screen kit's own texts follow.
void setUiTexts(std::shared_ptr<const UiTexts> texts);

} // namespace quillora::widgets
