#pragma once

#include "core/localization/app_language.h"
#include "core/widgets/interface_texts.h"

namespace quillora::legal {

// The interface language, in which the legal pages show their documents beside the catalogue's messages.
inline l10n::AppLanguage shownLanguage()
{
    return l10n::AppLanguage::fromCode(widgets::uiTexts().localeName());
}

} // namespace quillora::legal
