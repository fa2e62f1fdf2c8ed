#pragma once

#include "features/template_design/data/template_thumbnail.h"

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

class QPushButton;
class QWidget;

namespace quillora::widgets {
class AppSheet;
enum class ButtonVariant;
} // namespace quillora::widgets

// The small sheets of the template list: a new name, the removal question, the draft notice and the large
// preview.
namespace quillora::template_design {

// A sheet's action button that closes it with `value` (none: dismissed).
QPushButton* sheetAction(widgets::AppSheet& sheet, const QString& text, widgets::ButtonVariant variant,
    const QString& name, std::optional<QVariant> value);

// The name typed (trimmed) when "Save" or Enter closes the sheet and it is not blank; otherwise none.
QCoro::Task<std::optional<QString>> askTemplateName(QWidget* context, QString current);
// Whether the removal of the template named so is confirmed.
QCoro::Task<bool> confirmRemoval(QWidget* context, QString name);
// Whether the person asks to open the editor on the unpublished template.
QCoro::Task<bool> askDraftFirst(QWidget* context, QString name);
// The large picture of a template, until dismissed.
QCoro::Task<> showLargePreview(QWidget* context, QString title, ThumbnailKey key);

} // namespace quillora::template_design
