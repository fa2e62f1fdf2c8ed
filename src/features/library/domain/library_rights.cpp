/*
 * Works out a user's library rights by testing the role codes against one list per right. Rights
 * only add up: no role takes one away, and an unlisted code grants nothing.
 */
#include "features/library/domain/library_rights.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace quillora::library {

namespace {

bool libraryRightsHoldAny(const QStringList& roles, std::initializer_list<QString> wanted)
{
    for (const QString& role : wanted) {
        if (roles.contains(role))
            return true;
    }
    return false;
}

} // namespace

LibraryRights LibraryRights::of(const QStringList& roles)
{
    LibraryRights rights;
    rights.canUpload = libraryRightsHoldAny(roles,
        {u"teacher"_s, u"principal"_s, u"vice_principal"_s, u"school_it"_s, u"proprietor"_s, u"hod"_s,
            u"class_master"_s});
    rights.isStudent = roles.contains(u"student"_s);
    // Narrower than uploading: "teacher" and "hod" alone publish their own materials but do not
    // review.
    rights.canReview = libraryRightsHoldAny(
        roles, {u"class_master"_s, u"principal"_s, u"vice_principal"_s, u"school_it"_s, u"proprietor"_s});
    rights.canRemove = libraryRightsHoldAny(roles, {u"principal"_s, u"proprietor"_s, u"school_it"_s});
    return rights;
}

} // namespace quillora::library
