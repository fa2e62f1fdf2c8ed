/*
 * Gives the report cards feature a factory that builds an AcademicsPanel for a school under the
 * parent widget it is handed.
 */
#include "features/class_results/presentation/class_results_pages.h"

#include "features/class_results/presentation/academics_panel.h"
#include "features/reportcards/presentation/report_cards_entries.h"

namespace quillora::class_results {

void registerClassResultsPages()
{
    reportcards::registerAcademicsView(
        [](const QString& schoolId, QWidget* parent) { return new AcademicsPanel(schoolId, parent); });
}

} // namespace quillora::class_results
