/*
 * Leads one print job through its waits: the school's language setting, the user's choice of
 * language, then the print dialog, which gets a callback that draws the cards. The screen may
 * close during the first two waits, so it is checked after both before it is used again.
 */
#include "features/reportcards/presentation/card_printing.h"

#include "core/print/document_prompts.h"
#include "core/print/print_service.h"
#include "core/state/provider_scope.h"
#include "data/local/local_school_language_source.h"
#include "features/reportcards/presentation/report_providers.h"

#include <QPointer>

namespace quillora::reportcards {

QCoro::Task<bool> printCards(QWidget* screen, CardPrint cards)
{
    const QPointer<QWidget> shown(screen);
    auto reading = l10n::readSchoolDocumentLanguage(cards.schoolId);
    const l10n::DocumentLanguage setting = co_await reading;
    if (!shown)
        co_return false;
    auto asking = print::askDocumentLanguage(screen, setting.issuable());
    const std::optional<l10n::DocumentLanguage> language = co_await asking;
    if (!shown || !language)
        co_return false;
    const std::shared_ptr<const ReportImageSource> images = state::scopeFor(screen).read(reportImagesProvider);
    // The callback holds its own copies and does not touch the screen; the shared pointer keeps
    // the image source alive behind the raw pointer in CardSources.
    auto printing = print::layoutPdf(
        [images, language = *language, cards]() -> QCoro::Task<QByteArray> {
            auto drawing = printWithTemplate(CardSources {images.get(), nullptr}, language, cards.period,
                cards.schoolId, cards.studentIds, cards.termId, cards.options);
            co_return co_await drawing;
        },
        cards.jobName);
    co_await printing;
    co_return true;
}

} // namespace quillora::reportcards
