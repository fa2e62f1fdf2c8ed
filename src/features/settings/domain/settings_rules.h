#pragma once

#include "l10n/app_localizations.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillora::settings {

// One line of the role permissions reference: what is done, and by whom. The table only informs.
struct PermissionLine {
    l10n::MessageKey action;
    QList<l10n::MessageKey> roles;
};

// The eight lines.
const QList<PermissionLine>& rolePermissionLines();

// A line's roles in the language of `texts`, joined by commas.
QString permissionRolesText(const l10n::AppLocalizations& texts, const PermissionLine& line);

// The school's principal and proprietor open its recycle bin.
bool showsRecycleBin(const QStringList& roles);

// The school's principal and proprietor choose the language its documents are issued in.
bool setsSchoolLanguage(const QStringList& roles);

} // namespace quillora::settings
