#pragma once

#include "features/school/domain/school_view.h"

#include <QList>
#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::school {

// One label and its value on the profile's cards.
struct ProfileRow {
    QString label;
    QString value;
};

// The card "System identity": school number and domain ("Pending" while missing), school code, e-mail handle.
QList<ProfileRow> identityRows(const SchoolView& school, const l10n::AppLocalizations& texts);
// The card "Profile": principal, phones, owner, registration, cycles, terms, categories, location, address, e-mail.
QList<ProfileRow> profileRows(const SchoolView& school, const l10n::AppLocalizations& texts);
// The text of a school type: "secondary", "high_school", "both"; "-" otherwise.
QString cycleText(const std::optional<QString>& type, const l10n::AppLocalizations& texts);

// The verification chip of a status: its text, Material icon and whether it is the error, warning, primary or
// muted kind.
struct VerificationChip {
    enum class Kind { primary, warning, error, muted };
    QString text;
    QString icon;
    Kind kind = Kind::muted;
};
VerificationChip verificationChip(const QString& status, const l10n::AppLocalizations& texts);

} // namespace quillora::school
