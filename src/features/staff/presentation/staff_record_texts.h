#pragma once

#include <QString>
#include <QVariant>

namespace quillora::l10n {
class AppLocalizations;
}

// The texts of a staff record, its editor and staff pay that take a value or have no key of their own in the
// message table, in the language of the screen's catalogue (French for the French one, English otherwise).
namespace quillora::staff::record_texts {

QString removeTitle(const l10n::AppLocalizations& texts, const QString& name);
QString removedSnack(const l10n::AppLocalizations& texts, const QString& name);
QString restoredSnack(const l10n::AppLocalizations& texts, const QString& name);
QString lessonsAWeek(const l10n::AppLocalizations& texts, int periods);
QString editTitle(const l10n::AppLocalizations& texts, const QString& name);
QString subjectsChosen(const l10n::AppLocalizations& texts, int count);
QString editFailed(const l10n::AppLocalizations& texts, const QString& error);
QString actionFailed(const l10n::AppLocalizations& texts, const QString& error);
QString payTitle(const l10n::AppLocalizations& texts, const QString& name);
QString amountLine(const l10n::AppLocalizations& texts, const QString& amount);
QString statusRejected(const l10n::AppLocalizations& texts);
QString stepRefused(const l10n::AppLocalizations& texts, const QString& name, const QString& status);

} // namespace quillora::staff::record_texts
