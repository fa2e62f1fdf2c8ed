#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillora::settings {

// One line of the role permissions reference: what is done, and by whom. The table only informs.
struct PermissionLine {
    QString action;
    QString roles;
};

// The eight lines, in English whatever the interface language.
const QList<PermissionLine>& rolePermissionLines();

// The school's principal and proprietor open its recycle bin.
bool showsRecycleBin(const QStringList& roles);

// The school's principal and proprietor choose the language its documents are issued in.
bool setsSchoolLanguage(const QStringList& roles);

} // namespace quillora::settings
