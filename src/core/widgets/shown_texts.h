#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quillora::widgets {

// Gives every text `root` and the widgets inside it show through Qt's own widgets (labels, buttons, placeholders,
// tabs, drop-down choices, list rows, tooltips, window titles, actions) the text `translate` makes of it. What a
// person typed into a field is left as it is.
void translateShownTexts(QWidget* root, const std::function<QString(const QString&)>& translate);

} // namespace quillora::widgets
