#pragma once

#include <QString>

#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::auth {

// The name of a stored role code in the catalogue's language (school, portal and operator roles); none for a
// code the catalogue does not name.
std::optional<QString> roleName(const l10n::AppLocalizations& texts, const QString& code);

// A role code as lists and pickers show it: its name, else the code itself with every "_" a blank.
QString listedRoleText(const l10n::AppLocalizations& texts, const QString& code);

} // namespace quillora::auth
