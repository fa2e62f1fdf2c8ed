/*
 * Turns levels and class lines into printable tables and hands a finished table to the school's
 * print prompt. The two builders only fill in headers, column hints and cells, with numbers
 * already turned into text; printSchoolList then owns the table it is given.
 */
#include "features/classes/presentation/class_print.h"

#include "core/widgets/interface_texts.h"
#include "features/school/presentation/school_print.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace quillora::classes {

print::PrintableTable levelListTable(const QList<LevelView>& levels, const QList<ClassLine>& lines)
{
    // Sums by level id: lines of 20 and 15 pupils for one level give 35, and a level without lines
    // prints 0, the default of value().
    QHash<QString, int> pupils;
    for (const ClassLine& line : lines)
        pupils[line.levelId] += line.students;
    const widgets::UiTexts& texts = widgets::uiTexts();
    print::PrintableTable table;
    table.headers
        = {texts.printColLevel(), texts.printColClasses(), texts.printColStudents(), texts.printColExamClass()};
    // Column positions count from 0: the class count and the pupils here, the yes/no column below.
    table.numericColumns = {1, 2};
    table.translatedColumns = {3};
    table.flexWeights = {3, 1, 1, 1};
    for (const LevelView& level : levels)
        table.rows.append({level.name, QString::number(level.subClasses.size()),
            QString::number(pupils.value(level.id)), level.isExamClass ? texts.printYes() : texts.printNo()});
    return table;
}

print::PrintableTable classListTable(const QList<ClassLine>& lines)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    print::PrintableTable table;
    table.headers
        = {texts.printColClass(), texts.printColLevel(), texts.printColStudents(), texts.printColClassMaster()};
    table.numericColumns = {2};
    table.flexWeights = {2, 2, 1, 3};
    for (const ClassLine& line : lines)
        table.rows.append({line.name, line.level, QString::number(line.students), line.master});
    return table;
}

QCoro::Task<> printSchoolList(QWidget* context, QString schoolId, print::PrintableTable table, QString defaultTitle)
{
    // Must be read before the table is moved into the closure, which leaves `table` without a
    // known content.
    const bool hasRows = !table.rows.isEmpty();
    // The closure owns the table and returns a copy, so it can be called more than once.
    std::function<std::optional<print::PrintableTable>()> printable
        = [table = std::move(table)] { return std::optional(table); };
    QCoro::Task<> printing = school::printRowsWithPrompt(
        context, hasRows, std::move(printable), std::move(schoolId), std::move(defaultTitle));
    co_await std::move(printing);
}

} // namespace quillora::classes
