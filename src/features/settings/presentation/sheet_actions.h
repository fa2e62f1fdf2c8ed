#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace quillora::widgets {
class AppSheet;
}

namespace quillora::settings {

// "Cancel", which dismisses the sheet, and a confirming button, which closes it with true once `accept` agrees
// (it may show why it does not and keep the sheet open).
QList<QWidget*> cancelAndConfirm(
    widgets::AppSheet& sheet, const QString& confirmLabel, std::function<bool()> accept = [] { return true; });

} // namespace quillora::settings
