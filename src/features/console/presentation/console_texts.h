#pragma once

#include <QString>

namespace quillora::console {

// The console's texts that take a value, in the interface language.
QString couldNotLoadText(const QString& error);
QString rowLimitText(int rows);
QString deleteTitleText(const QString& name);
QString deletedText(const QString& name);
QString notDeletedText(const QString& error);

} // namespace quillora::console
