/*
 * Builds one centred notice as a widget tree owned by the given parent, with the icon and labels
 * as children of the returned box.
 */
#include "features/students/presentation/students_placeholder.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::students {

QWidget* makeStudentsPlaceholder(
    const QString& icon, const QString& title, const QString& text, const QString& name, QWidget* parent)
{
    auto* box = new QWidget(parent);
    // The caller's name tells one notice from another, while the two labels keep fixed names in
    // each of them.
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 48, 24, 48);
    column->setSpacing(8);
    // This stretch and the equal one at the end share the spare height, which keeps the content in
    // the vertical middle.
    column->addStretch(1);
    column->addWidget(new widgets::IconView(icon, 40, theme::ColorRole::onSurfaceVariant, box), 0, Qt::AlignHCenter);
    auto* heading = widgets::makeLabel(title, theme::TextStyle::titleMedium, box);
    heading->setObjectName(u"placeholderTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* body = widgets::makeLabel(text, theme::TextStyle::bodyMedium, box);
    body->setObjectName(u"placeholderText"_s);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    widgets::setTone(body, widgets::Tone::muted);
    column->addWidget(body);
    column->addStretch(1);
    return box;
}

} // namespace quillora::students
