#pragma once

#include "l10n/app_localizations.h"

#include <QString>

// Messages of the catalogue written beside it rather than as its members: what a user without pay rights is told
// when a sheet or a form holds a salary, the refused writes of the failure list, a date of birth in the future and
// the title row an import allows. Each gives the text of `texts`' language (both joined for the bilingual
// catalogue).
namespace quillora::l10n {

// "Only these roles may set pay: {roles}. Empty the Salary cell, or ask one of them."
[[nodiscard]] QString staffImportSalaryNotAllowed(const AppLocalizations& texts, const QString& payRoles);
// The staff registration refused because the caller may not set pay.
[[nodiscard]] QString addStaffPayNotGiven(const AppLocalizations& texts);

// The kind of write the server refused: a new record, a change, a removal.
[[nodiscard]] QString syncFailureWhatInsert(const AppLocalizations& texts);
[[nodiscard]] QString syncFailureWhatUpdate(const AppLocalizations& texts);
[[nodiscard]] QString syncFailureWhatDelete(const AppLocalizations& texts);
// What to do about a refused write that a right did not refuse.
[[nodiscard]] QString syncFailureRedoHint(const AppLocalizations& texts);
// A refusal of a row that names a row the server does not hold (a missing reference on a write).
[[nodiscard]] QString errorRefersToMissing(const AppLocalizations& texts);
// A refusal of a value (a not-null, check or data error).
[[nodiscard]] QString errorValueRefused(const AppLocalizations& texts);

// A pupil's date of birth after today.
[[nodiscard]] QString studentImportDateInFuture(const AppLocalizations& texts);
// That a title row may stand above the headers of an import file.
[[nodiscard]] QString importTitleRowAllowed(const AppLocalizations& texts);

} // namespace quillora::l10n
