/*
 * Shows one teacher's figures in a sheet of label and value rows. The rows are first collected as
 * text pairs, with the optional ones left out, and then handed to a builder that lays them out in
 * a two-column grid. The coroutine takes the teacher by value, so its copy lasts while the sheet
 * is open, and it ends when the sheet's task does.
 */
#include "features/staff/presentation/department_teacher_sheet.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillora::staff {

QString oneDecimalText(double value)
{
    // The locale follows the interface texts, not the system, and anything but French is written
    // the English way. Thousands are grouped too: 1234.5 becomes "1,234.5" in English.
    const QLocale locale(widgets::uiTexts().localeName() == u"fr" ? QLocale::French : QLocale::English);
    return locale.toString(value, 'f', 1);
}

QCoro::Task<> showDepartmentTeacherSheet(QWidget* context, domain::staff::TeacherHours teacher)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<std::pair<QString, QString>> lines {
        {texts.deptTeachersColSubjects(), teacher.subjects},
        {texts.deptTeachersColClasses(), teacher.classes},
        {texts.deptTeachersColPeriods(), QString::number(teacher.periods)},
        {texts.deptTeachersColHours(), oneDecimalText(teacher.hours())},
    };
    if (teacher.extraPeriods > 0)
        lines.append({texts.deptTeachersExtraPeriods(), QString::number(teacher.extraPeriods)});
    lines.append({texts.deptTeachersColLastRegister(), teacher.lastRegister.value_or(texts.deptTeachersNeverTaken())});
    if (teacher.email)
        lines.append({texts.staffColEmail(), *teacher.email});
    if (teacher.phone)
        lines.append({texts.staffImportColPhone(), *teacher.phone});
    // The pairs are captured by value, so the builder does not depend on this function's locals.
    const auto content = [lines](widgets::AppSheet& sheet) -> QWidget* {
        auto* body = new QWidget(&sheet);
        body->setObjectName(u"deptTeacherSheet"_s);
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(8);
        for (int index = 0; index < lines.size(); ++index) {
            auto* label = widgets::makeLabel(lines[index].first, theme::TextStyle::bodyMedium, body);
            label->setFixedWidth(120);
            label->setWordWrap(true);
            widgets::setTone(label, widgets::Tone::muted);
            // A teacher without subjects or classes has blank text; the dash keeps the row from
            // looking unfinished.
            const QString shown = lines[index].second.trimmed().isEmpty() ? u"-"_s : lines[index].second;
            auto* value = widgets::makeLabel(shown, theme::TextStyle::bodyMedium, body);
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(label, index, 0, Qt::AlignTop);
            grid->addWidget(value, index, 1);
        }
        // The labels stay 120 wide and the values take the remaining width.
        grid->setColumnStretch(1, 1);
        return body;
    };
    const auto actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* close = widgets::makeButton(&widgets::UiTexts::commonClose, widgets::ButtonVariant::text, &sheet);
        close->setObjectName(u"deptTeacherSheetClose"_s);
        QObject::connect(close, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        return {close};
    };
    // Named before it is awaited, so that the task is not a temporary of the co_await expression.
    auto showing = widgets::showAppSheet(context, teacher.name, content, actions);
    co_await showing;
}

} // namespace quillora::staff
