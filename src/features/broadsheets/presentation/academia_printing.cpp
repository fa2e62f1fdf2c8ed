/*
 * Prints the results page's current sheet as one of three documents. printAcademia() asks for the
 * language, reads the school letterhead, copies sheet and heading from the model, renders the
 * template letterhead if there is one, and passes a producer to the print layout. The producer
 * calls buildDocument(), which picks the PDF builder. Page and model can vanish or change at each
 * wait, so they are checked again until the copies are taken.
 */
#include "features/broadsheets/presentation/academia_printing.h"

#include "core/print/document_prompts.h"
#include "core/print/print_service.h"
#include "core/state/provider_scope.h"
#include "features/broadsheets/data/academia_format.h"
#include "features/broadsheets/data/academia_report_pdf.h"
#include "features/broadsheets/data/broadsheet_pdf.h"
#include "features/reportcards/data/pdf/card_pdf.h"
#include "features/school/presentation/letterhead_provider.h"
#include "l10n/app_localizations.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {
namespace {

// Arguments by value: the coroutine keeps its own copies while it runs.
QCoro::Task<QByteArray> buildDocument(AcPrint kind, SheetHeading heading, print::SchoolLetterhead letterhead,
    Broadsheet sheet, std::shared_ptr<const l10n::AppLocalizations> catalogue, std::optional<print::Block> rendered)
{
    switch (kind) {
    case AcPrint::analytics: {
        auto building = buildAcademiaAnalyticsPdf(heading, letterhead, sheet, catalogue, rendered);
        co_return co_await building;
    }
    case AcPrint::report: {
        auto building = buildAcademiaReportPdf(heading, letterhead, sheet, catalogue, rendered);
        co_return co_await building;
    }
    // Leaves the switch for the builder below it, so that each path through the function returns a
    // document.
    case AcPrint::sheet:
        break;
    }
    auto building = buildBroadsheetPdf(heading, letterhead, sheet, catalogue, rendered);
    co_return co_await building;
}

} // namespace

std::shared_ptr<const tpl::LetterheadBlock> printedLetterhead(
    std::shared_ptr<const tpl::LetterheadBlock> block, bool bilingual)
{
    // The block goes back as it is when there is nothing to change, and a null block stays null.
    if (!block || !bilingual || block->settings().stateHeader)
        return block;
    // The block is shared and const, so a copy of its settings is changed and a block with those
    // settings is returned.
    tpl::LetterheadSettings settings = block->settings();
    settings.stateHeader = true;
    return block->withSettings(std::move(settings));
}

QCoro::Task<bool> printAcademia(QWidget* page, const AcademiaPageModel* model, AcPrint kind)
{
    if (!model || !model->hasRows())
        co_return false;
    const QPointer<QWidget> self(page);
    const QPointer<const AcademiaPageModel> watched(model);
    auto choosing = print::chooseDocumentL10n(page);
    const std::shared_ptr<const l10n::AppLocalizations> catalogue = co_await choosing;
    // A load finished during the prompt may have left a sheet without rows, so the rows are tested
    // again along with the pointers.
    if (!catalogue || !self || !watched || !watched->hasRows())
        co_return false;
    auto reading = school::readLetterhead(state::scopeFor(page));
    const print::SchoolLetterhead letterhead = co_await reading;
    if (!self || !watched || !watched->hasRows())
        co_return false;
    // Copied rather than referenced because more waits follow. After the heading is taken on the
    // next line, neither page nor model is used again.
    const BroadsheetResult result = *watched->result();
    SheetHeading heading = watched->heading(*catalogue, kind != AcPrint::sheet);

    std::optional<print::Block> rendered;
    const std::shared_ptr<const tpl::LetterheadBlock> block
        = printedLetterhead(result.letterhead, isBilingual(*catalogue));
    // Needs both a card and a template block; otherwise rendered stays empty and the builders get
    // no first-page letterhead.
    if (result.card && block) {
        auto rendering = reportcards::renderTemplateBlock(block, *result.card, *catalogue, result.layout);
        rendered = co_await rendering;
    }
    // Must be taken before the analytics title replaces the heading's title below.
    const QString jobName = heading.title + u" "_s + heading.subtitle;
    if (kind == AcPrint::analytics)
        heading.title = catalogue->acAnalyticsTitle();
    auto producer = [kind, heading, letterhead, sheet = result.sheet, catalogue, rendered] {
        return buildDocument(kind, heading, letterhead, sheet, catalogue, rendered);
    };
    auto printing = print::layoutPdf(producer, jobName);
    co_return co_await printing;
}

} // namespace quillora::broadsheets
