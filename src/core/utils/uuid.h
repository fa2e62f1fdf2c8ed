#pragma once

#include <QString>
#include <QUuid>

namespace quillora::utils {

// A new random (version 4) identifier: 36 characters, lower-case hexadecimal digits and dashes in the
// groups 8-4-4-4-12. Drawn from the operating system's generator, so ids never repeat across runs or threads.
QString newUuid();

// The name-based (version 5, SHA-1) identifier of `name` (as UTF-8) in `space`, in the same text form as
// newUuid. Rows that several devices may create for the same thing take it, so duplicates collapse.
QString nameUuid(const QUuid& space, const QString& name);

} // namespace quillora::utils
