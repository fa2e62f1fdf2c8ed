/*
 * Fills a filter row with two pickers, turning the years and terms into options of id and text and
 * handing each picker its own callback.
 */
#include "features/academics/presentation/year_term_pickers.h"

#include "core/widgets/filter_picker.h"
#include "core/widgets/interface_texts.h"

#include <QLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

void addYearAndTermPickers(QLayout* row, const QString& prefix, const QList<YearRow>& years,
    const std::optional<QString>& yearId, PickerChoice chooseYear, const QList<TermRow>& terms,
    const std::optional<QString>& termId, PickerChoice chooseTerm)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // Null while the layout belongs to no widget; the pickers would then be created without a
    // parent.
    QWidget* holder = row->parentWidget();
    QList<widgets::PickerOption<QString>> yearOptions;
    // A year with an empty label is listed by its id, so its option is never blank.
    for (const YearRow& year : years)
        yearOptions.append({year.id, year.label.isEmpty() ? year.id : year.label, {}, {}});
    // The first argument is empty here, while the term picker passes its whole-year text: only the
    // term has an entry for no particular choice.
    auto* yearPicker = new widgets::FilterPicker<QString>(
        std::nullopt, texts.gradesStudentYear(), yearOptions, std::move(chooseYear), yearId, {}, holder);
    yearPicker->setObjectName(prefix + u"YearPicker"_s);
    row->addWidget(yearPicker);
    QList<widgets::PickerOption<QString>> termOptions;
    for (qsizetype i = 0; i < terms.size(); ++i)
        termOptions.append({terms[i].id, termLabel(terms[i], i), {}, {}});
    auto* termPicker = new widgets::FilterPicker<QString>(texts.gradesStudentWholeYear(), texts.gradesStudentTerm(),
        termOptions, std::move(chooseTerm), termId, {}, holder);
    termPicker->setObjectName(prefix + u"TermPicker"_s);
    row->addWidget(termPicker);
}

} // namespace quillora::academics
