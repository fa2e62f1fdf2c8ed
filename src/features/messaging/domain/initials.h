#pragma once

#include <QString>

namespace quillora::messaging {

// The initials of a name: "?" without words; the first two characters of a single word; else the first character
// of the first and of the last word; upper-cased. A letter with a combining accent counts as one character.
QString initialsOf(const QString& name);

} // namespace quillora::messaging
