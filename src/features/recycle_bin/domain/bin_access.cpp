/*
 * Grants access by exact, case-sensitive role names; an empty list gives false.
 */
#include "features/recycle_bin/domain/bin_access.h"

using namespace Qt::StringLiterals;

namespace quillora::recycle_bin {

bool mayUseRecycleBin(const QStringList& roles)
{
    return roles.contains(u"principal"_s) || roles.contains(u"proprietor"_s);
}

} // namespace quillora::recycle_bin
