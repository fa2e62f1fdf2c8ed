/*
 * Grants each fee right when the role list holds at least one of the accepted codes, so an empty
 * list gets none and extra roles take nothing away.
 */
#include "features/finance/domain/fee_rights.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

bool holdsAny(const QStringList& roles, std::initializer_list<QString> wanted)
{
    for (const QString& role : wanted) {
        if (roles.contains(role))
            return true;
    }
    return false;
}

} // namespace

bool managesFees(const QStringList& roles)
{
    return holdsAny(roles, {u"principal"_s, u"proprietor"_s});
}

bool canCollectPayment(const QStringList& roles)
{
    return holdsAny(roles, {u"accountant"_s, u"principal"_s, u"proprietor"_s});
}

bool canGrantFeeExemption(const QStringList& roles)
{
    // Being proprietor alone is not enough here, unlike in the two checks above.
    return holdsAny(roles, {u"principal"_s, u"accountant"_s});
}

} // namespace quillora::finance
