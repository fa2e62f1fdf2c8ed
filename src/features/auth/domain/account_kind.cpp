/*
 * Turns account kinds into text codes and back. Parsing compares against the codes of
 * allAccountKinds, so a new kind needs both a list entry and a switch case to be recognised.
 */
#include "features/auth/domain/account_kind.h"

using namespace Qt::StringLiterals;

namespace quillora::auth {

const QList<AccountKind>& allAccountKinds()
{
    static const QList<AccountKind> kinds {
        AccountKind::staff, AccountKind::parent, AccountKind::student, AccountKind::school, AccountKind::organization};
    return kinds;
}

QString accountKindCode(AccountKind kind)
{
    switch (kind) {
    case AccountKind::staff:
        return u"staff"_s;
    case AccountKind::parent:
        return u"parent"_s;
    case AccountKind::student:
        return u"student"_s;
    case AccountKind::school:
        return u"school"_s;
    case AccountKind::organization:
        return u"organization"_s;
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a kind is left out of the switch.
    return {};
}

std::optional<AccountKind> tryParseAccountKind(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // " Staff " becomes "staff" and matches; white space alone becomes empty and matches no code.
    const QString wanted = text->trimmed().toLower();
    for (const AccountKind kind : allAccountKinds()) {
        if (accountKindCode(kind) == wanted)
            return kind;
    }
    return std::nullopt;
}

} // namespace quillora::auth
