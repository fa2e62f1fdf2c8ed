#pragma once

#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::attendance {

// The register's figures put into its labels.

// "Total <n>", the same in both languages.
QString totalCountText(const l10n::AppLocalizations& texts, int pupils);

// "Period <n>" / "Période <n>".
QString periodText(const l10n::AppLocalizations& texts, int period);

} // namespace quillora::attendance
