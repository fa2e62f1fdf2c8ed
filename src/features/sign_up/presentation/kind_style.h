#pragma once

#include "features/auth/domain/account_kind.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::sign_up {

// How an account kind presents itself: its icon, its accent colour, its title, its blurb and the guide's bullets.
QString kindIcon(auth::AccountKind kind);
QColor kindAccent(auth::AccountKind kind);
// The colour of an icon or a text on a kind's accent.
QColor onKindAccent();
QString kindTitle(auth::AccountKind kind, const l10n::AppLocalizations& texts);
QString kindBlurb(auth::AccountKind kind, const l10n::AppLocalizations& texts);
QStringList kindBullets(auth::AccountKind kind, const l10n::AppLocalizations& texts);

// The organization types, code and label, in the order offered.
QList<std::pair<QString, QString>> organizationTypes(const l10n::AppLocalizations& texts);
// The school roles of the person who registers a school, code and label.
QList<std::pair<QString, QString>> schoolRoles(const l10n::AppLocalizations& texts);

} // namespace quillora::sign_up
