#pragma once

#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::staff {

// A staff role's name in the catalogue's language (both, joined, in the bilingual catalogue); "Teacher" for
// "teacher" and for any code it does not know.
QString staffRoleLabel(const l10n::AppLocalizations& texts, const QString& role);

} // namespace quillora::staff
