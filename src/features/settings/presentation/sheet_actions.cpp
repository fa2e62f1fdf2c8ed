/*
 * Makes the two buttons that end a sheet and returns them, cancel first, for the caller to place.
 * Both close it through finish(), with false or true.
 */
#include "features/settings/presentation/sheet_actions.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillora::settings {

QList<QWidget*> cancelAndConfirm(widgets::AppSheet& sheet, const QString& confirmLabel, std::function<bool()> accept)
{
    auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
    cancel->setObjectName(u"sheetCancel"_s);
    QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
    auto* confirm = widgets::makeButton(confirmLabel, widgets::ButtonVariant::filled);
    confirm->setObjectName(u"sheetConfirm"_s);
    // The sheet is also the connection's context, so the captured reference is not used after the
    // sheet is destroyed.
    QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet, accept = std::move(accept)] {
        if (accept())
            sheet.finish(true);
    });
    return {cancel, confirm};
}

} // namespace quillora::settings
