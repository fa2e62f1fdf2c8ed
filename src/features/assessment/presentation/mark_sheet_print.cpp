/*
 * Turns the mark sheet held in memory into a printable table and takes it through two questions to
 * the printer. The first answer, marks or blank, decides how the table is built; the second gives
 * the document language. The table is built in one go between the two waits, so after the second
 * question the sheet itself is no longer read. Widget and sheet can both disappear during a wait,
 * which is why they are checked again before use.
 */
#include "features/assessment/presentation/mark_sheet_print.h"

#include "core/async/error_sink.h"
#include "core/print/document_prompts.h"
#include "core/state/provider_scope.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/list_texts.h"
#include "core/widgets/pickers.h"
#include "core/widgets/snack_bar.h"
#include "features/assessment/domain/mark_sheet_figures.h"
#include "features/assessment/presentation/mark_sheet_state.h"
#include "features/school/presentation/school_print.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace quillora::assessment {

print::PrintableTable markSheetTable(const MarkSheetState& sheet, const QList<int>& visible, bool blank,
    const QString& studentHeader, const QString& averageHeader)
{
    print::PrintableTable table;
    const QList<MarkColumn>& columns = sheet.columns();
    const int n = int(columns.size());
    table.headers << u"#"_s << studentHeader << u"Code"_s;
    for (const MarkColumn& column : columns)
        table.headers << column.name + u" /"_s + MarkSheetFigures::maxText(column.max);
    table.headers << averageHeader;
    table.numericColumns.insert(0);
    // Columns 0 to 2 hold number, name and code, so mark column c sits at c + 3 and the average at
    // n + 3. With four mark columns the marks fill 3 to 6 and the average is 7.
    for (int c = 0; c < n; ++c)
        table.numericColumns.insert(c + 3);
    table.numericColumns.insert(n + 3);
    // One weight per header, in header order, so a column added above needs its weight here too.
    table.flexWeights << 1 << 5 << 2;
    for (int c = 0; c < n; ++c)
        table.flexWeights << 2;
    table.flexWeights << 2;
    const SheetFigures figures = blank ? SheetFigures() : sheet.figures();
    // The position indexes the whole class, not the filtered list: the pupil at index 4 prints as
    // 5 even when first on the page.
    for (const int position : visible) {
        const MarkStudent& student = sheet.students()[position];
        QStringList row {QString::number(position + 1), student.name, widgets::shortCode(student.code)};
        for (const MarkColumn& column : columns) {
            // A cell without a value still adds an empty text, which keeps the row as long as the
            // headers.
            const std::optional<double> value = blank ? std::nullopt : sheet.eval(cellKey(student.id, column.id)).value;
            row << (value ? MarkSheetFigures::fixed(*value, 1) : QString());
        }
        const std::optional<double> average = blank ? std::nullopt : figures.averages.value(student.id);
        row << (average ? MarkSheetFigures::fixed(*average, 2) : QString());
        table.rows.append(row);
    }
    return table;
}

QString markSheetSubtitle(const MarkSheetState& sheet)
{
    QString className;
    // The sheet keeps only the chosen ids, so the names are looked up; an id that matches nothing
    // leaves its name empty.
    for (const repositories::SubClassScope& scope : sheet.classes()) {
        if (scope.id == sheet.classId())
            className = scope.name;
    }
    QString subjectName;
    for (const MarkSubject& subject : sheet.subjects()) {
        if (subject.offeringId == sheet.offeringId())
            subjectName = subject.name;
    }
    QStringList parts;
    for (const QString& part : {className, subjectName}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u"  ·  "_s);
}

QCoro::Task<> choosePrint(QWidget* context, const MarkSheetState& sheet, QList<int> visible)
{
    const QPointer<QWidget> screen(context);
    const QPointer<const MarkSheetState> state(&sheet);
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QList<widgets::PickerOption<bool>> options {
        {false, texts.gradesPrintWithMarks(), {}, {}}, {true, texts.gradesPrintBlank(), {}, {}}};
    auto picking = widgets::pickOne<bool>(context, options, texts.gradesPrintWhich());
    const std::optional<bool> blank = co_await picking;
    // The sheet reference may dangle after the wait, so it is read only once this check has
    // passed.
    if (!blank || !screen || !state)
        co_return;
    const std::optional<QString> schoolId = sheet.schoolId();
    if (!schoolId || visible.isEmpty())
        co_return;
    const QString title = widgets::uiTexts().printDocMarkSheet();
    // The table is made now, from the texts as they stand: marks typed and not saved yet print as shown.
    print::PrintableTable table = markSheetTable(
        sheet, visible, *blank, widgets::uiTexts().gradesColStudent(), widgets::uiTexts().gradesColAverageOf20());
    print::TablePrintSpec spec = school::schoolPrintSpec(
        state::scopeFor(context), *schoolId, title, school::PrintOptions {true, markSheetSubtitle(sheet)});
    auto asking = print::askDocumentLanguage(context, spec.issuableLanguages);
    const std::optional<l10n::DocumentLanguage> language = co_await asking;
    if (!language || !screen)
        co_return;
    // The exception is kept past the handler and shown only while the screen still exists.
    std::exception_ptr failure;
    try {
        auto printing = print::printPrintable(std::move(table), spec.withChoice(title, *language));
        co_await printing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && screen)
        widgets::showTransientMessage(screen, widgets::uiTexts().printPrepareFailed(async::describeException(failure)));
}

} // namespace quillora::assessment
