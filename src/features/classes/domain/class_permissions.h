#pragma once

#include <QStringList>

// Who may do what on the class pages, from the role codes of the active membership.
namespace quillora::classes {

// Sees every level on the classes page and adds, edits and deletes levels there: principal or IT officer.
bool mayManageLevels(const QStringList& roles);
// Changes a class: renames it, names its master, adds offerings, assigns teachers, adds lessons and pupils
// (principal, proprietor, vice-principal, IT officer).
bool mayChangeClass(const QStringList& roles);
// Deletes a class: principal or proprietor.
bool mayDeleteClass(const QStringList& roles);
// Records pupils' subject choices: principal, proprietor or secretary.
bool mayEditChoices(const QStringList& roles);

} // namespace quillora::classes
