/*
 * Defines the columns of the printed students list, each pairing a heading with a function that
 * reads its text from a row. The headings are fixed when the list is built, while the "Unassigned"
 * label and the fee names are looked up each time a cell is read. After a change of language the
 * list therefore has to be built again.
 */
#include "features/students/presentation/student_print_columns.h"

#include "core/widgets/interface_texts.h"
#include "core/widgets/list_texts.h"
#include "features/finance/presentation/fee_status_chip.h"

namespace quillora::students {

using Column = widgets::TableColumn<StudentView>;
using Options = widgets::TextColumnOptions<StudentView>;

QString classNameOrUnassigned(const StudentView& row)
{
    // Trimming only decides whether there is a class: a name of blanks counts as none, but a real
    // name is returned as stored, with any spaces around it.
    const QString name = row.className.trimmed();
    return name.isEmpty() ? widgets::uiTexts().studentsPageUnassignedClass() : row.className;
}

QList<Column> studentPrintColumns()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return {
        widgets::textColumn<StudentView>(
            texts.commonStudent(), [](const StudentView& row) { return row.fullName(); },
            Options {.flex = 3, .primary = true}),
        widgets::textColumn<StudentView>(
            texts.studentsPageColumnCode(), [](const StudentView& row) { return widgets::shortCode(row.studentCode); }),
        widgets::textColumn<StudentView>(texts.studentsPageColumnClass(), &classNameOrUnassigned, Options {.flex = 2}),
        widgets::textColumn<StudentView>(
            texts.studentsPageColumnGender(), [](const StudentView& row) { return row.gender.value_or(QString()); }),
        widgets::textColumn<StudentView>(
            texts.studentsPageColumnFees(),
            [](const StudentView& row) { return finance::feeStatusLabel(widgets::uiTexts(), row.feeStatus); },
            Options {.printTranslated = true}),
        widgets::textColumn<StudentView>(
            texts.studentsPageColumnStatus(), [](const StudentView& row) { return row.status; }),
    };
}

} // namespace quillora::students
