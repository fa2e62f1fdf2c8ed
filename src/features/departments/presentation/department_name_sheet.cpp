#include "features/departments/presentation/department_name_sheet.h"

#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::departments {

namespace {

// Validates the sheet's form and closes it with the trimmed name when it passes.
void submit(widgets::AppSheet& sheet)
{
    auto* form = sheet.content()->findChild<widgets::AdaptiveForm*>();
    auto* field = sheet.content()->findChild<widgets::AdaptiveTextField*>(u"departmentName"_s);
    if (!form || !field || !form->validate())
        return;
    sheet.finish(field->text().trimmed());
}

} // namespace

QCoro::Task<std::optional<QString>> askDepartmentName(QWidget* context, QString title, QString initial)
{
    const widgets::SheetContentBuilder content = [initial](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* form = new widgets::AdaptiveForm;
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* name = new widgets::AdaptiveTextField(
            {.label = texts.departmentsFieldName(),
                .validator =
                    [](const QString& text) {
                        return text.trimmed().size() < 2 ? widgets::uiTexts().departmentsNameRequired() : QString();
                    },
                .keyboard = widgets::AdaptiveTextField::KeyboardType::name},
            body);
        name->setObjectName(u"departmentName"_s);
        name->lineEdit()->setPlaceholderText(texts.departmentsFieldNameHint());
        name->setText(initial);
        column->addWidget(name);
        form->setContent(body);
        form->setOnSubmit([sheet = QPointer<widgets::AppSheet>(&sheet)] {
            if (sheet)
                submit(*sheet);
        });
        QTimer::singleShot(0, name->lineEdit(), [edit = QPointer<QLineEdit>(name->lineEdit())] {
            if (edit)
                edit->setFocus();
        });
        return form;
    };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"departmentCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled);
        save->setObjectName(u"departmentSave"_s);
        QObject::connect(save, &QPushButton::clicked, &sheet, [&sheet] { submit(sheet); });
        return {cancel, save};
    };
    QCoro::Task<std::optional<QString>> asking = widgets::showAppSheet<QString>(context, title, content, actions);
    co_return co_await std::move(asking);
}

} // namespace quillora::departments
