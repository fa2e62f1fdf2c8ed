/*
 * Matches two metadata keys exactly, case included; other keys return false.
 */
#include "auth/fixed_metadata.h"

#include <QString>

namespace quillora::backend {

bool fixedMetadataKey(const QString& key)
{
    return key == QLatin1String("account_kind") || key == QLatin1String("parent_phone");
}

} // namespace quillora::backend
