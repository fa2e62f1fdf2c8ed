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
// Changes the interface catalogue and tells every widget (QEvent::LanguageChange), so that shown texts
// change in place.
void setUiTexts(std::shared_ptr<const UiTexts> texts);

} // namespace quillora::widgets
