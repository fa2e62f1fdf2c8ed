#pragma once

#include <QStringList>

namespace quillora::recycle_bin {

// May open the recycle bin: the active membership's roles include principal or proprietor.
bool mayUseRecycleBin(const QStringList& roles);

} // namespace quillora::recycle_bin
