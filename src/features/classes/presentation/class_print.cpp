#include "features/classes/presentation/class_print.h"

#include "core/print/document_prompts.h"
#include "core/print/table_print_flow.h"
#include "core/state/provider_scope.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/auth_providers.h"

#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace quillora::classes {

print::PrintableTable levelListTable(const QList<LevelView>& levels, const QList<ClassLine>& lines)
{
    QHash<QString, int> pupils;
    for (const ClassLine& line : lines)
        pupils[line.levelId] += line.students;
    const widgets::UiTexts& texts = widgets::uiTexts();
    print::PrintableTable table;
    table.headers
        = {texts.printColLevel(), texts.printColClasses(), texts.printColStudents(), texts.printColExamClass()};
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
    const QPointer<QWidget> view(context);
    if (table.rows.isEmpty()) {
        widgets::showTransientMessage(context, widgets::uiTexts().printNothingToPrint());
        co_return;
    }
    print::TablePrintSpec spec;
    spec.title = defaultTitle;
    std::exception_ptr failure;
    try {
        const local::Params school {schoolId};
        const std::optional<local::Row> row = co_await local::powerSyncDb->getOptional(
            u"SELECT name, default_language FROM school WHERE id = ?"_s, school);
        if (row) {
            spec.schoolName = (*row)[u"name"].toString();
            spec.documentLanguage = l10n::DocumentLanguage::fromCode((*row)[u"default_language"].toString());
            spec.issuableLanguages = spec.documentLanguage.issuable();
        }
        if (view) {
            const QString printedBy = state::scopeFor(view).read(auth::userDisplayNameProvider);
            if (!printedBy.isEmpty())
                spec.printedBy = printedBy;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!view)
        co_return;
    if (!failure) {
        const QList<l10n::DocumentLanguage> issuable = spec.issuableLanguages;
        const std::optional<print::DocumentChoice> choice
            = co_await print::askDocumentTitle(view, defaultTitle, issuable);
        if (!choice || !view)
            co_return;
        try {
            print::TablePrintSpec chosen = spec.withChoice(choice->title, choice->language);
            co_await print::printPrintable(std::move(table), std::move(chosen));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (view && failure)
        widgets::showTransientMessage(view, print::printFailureMessage(failure));
}

} // namespace quillora::classes
