#include "features/reportcards/presentation/report_cards_entries.h"

#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

AcademicsViewFactory& academicsViewFactory()
{
    static AcademicsViewFactory factory;
    return factory;
}

QString periodLabel(ReportPeriod period)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    switch (period) {
    case ReportPeriod::sequence:
        return texts.tbPeriodSequence();
    case ReportPeriod::annual:
        return texts.tbPeriodAnnual();
    case ReportPeriod::term:
        break;
    }
    return texts.tbPeriodTerm();
}

} // namespace

void registerAcademicsView(AcademicsViewFactory factory)
{
    academicsViewFactory() = std::move(factory);
}

QWidget* makeAcademicsView(const QString& schoolId, QWidget* parent)
{
    if (const AcademicsViewFactory& factory = academicsViewFactory())
        return factory(schoolId, parent);
    auto* empty = new QWidget(parent);
    empty->setObjectName(u"academicsViewEmpty"_s);
    return empty;
}

std::unique_ptr<QWidget> makeClassCardsViewer(const ClassCardsRequest& request)
{
    auto page = std::make_unique<QWidget>();
    page->setObjectName(u"classCardsViewerStandIn"_s);
    page->setProperty("subClassId", request.subClassId);
    page->setProperty("termId", request.termId);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(24, 24, 24, 24);
    auto* title
        = widgets::makeLabel(widgets::uiTexts().reportCardsViewerTitle(request.className, periodLabel(request.period)),
            theme::TextStyle::headlineSmall, page.get());
    title->setObjectName(u"classCardsViewerTitle"_s);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addStretch(1);
    return page;
}

} // namespace quillora::reportcards
