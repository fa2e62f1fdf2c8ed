#pragma once

#include <QString>

namespace quillora::widgets {

// A text shown in the former interface language, in the current one: a message of the former catalogue becomes
// the same message of the current one, any other text (a name, a figure, a composed text) stays as it is. For
// widgets that keep a text to show again later, when they are told of a new language (QEvent::LanguageChange).
QString retranslated(const QString& shown);

} // namespace quillora::widgets
