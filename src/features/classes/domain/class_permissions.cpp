/*
 * Answers which actions on levels, classes and pupils' choices a user's roles allow. Each question
 * has its own fixed list of role codes; holding one of them is enough, and no roles means no.
 */
#include "features/classes/domain/class_permissions.h"

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

// Codes must match exactly, including upper and lower case.
bool holdsAny(const QStringList& roles, std::initializer_list<QString> codes)
{
    for (const QString& code : codes) {
        if (roles.contains(code))
            return true;
    }
    return false;
}

} // namespace

bool mayManageLevels(const QStringList& roles)
{
    // The list is narrower than for changing a class: a proprietor or vice principal alone does
    // not pass.
    return holdsAny(roles, {u"principal"_s, u"school_it"_s});
}

bool mayChangeClass(const QStringList& roles)
{
    return holdsAny(roles, {u"principal"_s, u"proprietor"_s, u"vice_principal"_s, u"school_it"_s});
}

bool mayDeleteClass(const QStringList& roles)
{
    return holdsAny(roles, {u"principal"_s, u"proprietor"_s});
}

bool mayEditChoices(const QStringList& roles)
{
    return holdsAny(roles, {u"principal"_s, u"proprietor"_s, u"secretary"_s});
}

} // namespace quillora::classes
