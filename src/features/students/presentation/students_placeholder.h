#pragma once

#include <QString>

class QWidget;

namespace quillora::students {

// The centred notice of the students list: an icon, a title ("placeholderTitle") and a muted text
// ("placeholderText"), as the page shows it without a school, on a load error or without rows.
QWidget* makeStudentsPlaceholder(
    const QString& icon, const QString& title, const QString& text, const QString& name, QWidget* parent);

} // namespace quillora::students
