#pragma once

#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

// The dashboard's texts that the catalogue does not key, in the catalogue's language (French for the French
// catalogue, English otherwise).
namespace quillora::dashboard::texts {

QString welcome(const l10n::AppLocalizations& texts, const QString& name);
QString handoverBody(const l10n::AppLocalizations& texts, const QString& principalName);
QString schoolCodeLine(const l10n::AppLocalizations& texts, const QString& code);
QString schoolNumberLine(const l10n::AppLocalizations& texts, const QString& number);
QString domainLine(const l10n::AppLocalizations& texts, const QString& domain);
QString owes(const l10n::AppLocalizations& texts, qint64 amount);

} // namespace quillora::dashboard::texts
