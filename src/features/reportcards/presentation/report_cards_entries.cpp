/*
 * Keeps one factory for the whole program through which the academics view is made, so callers
 * need not know its class, and words the period of a card.
 */
#include "features/reportcards/presentation/report_cards_entries.h"

#include "l10n/app_localizations.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

AcademicsViewFactory& academicsViewFactory()
{
    // Created on first use, so registering works even during the start-up of other static objects.
    static AcademicsViewFactory factory;
    return factory;
}

} // namespace

void registerAcademicsView(AcademicsViewFactory factory)
{
    academicsViewFactory() = std::move(factory);
}

QWidget* makeAcademicsView(const QString& schoolId, QWidget* parent)
{
    // An empty factory means nothing is registered yet; the caller then gets a blank widget, not
    // null.
    if (const AcademicsViewFactory& factory = academicsViewFactory())
        return factory(schoolId, parent);
    auto* empty = new QWidget(parent);
    empty->setObjectName(u"academicsViewEmpty"_s);
    return empty;
}

QString cardPeriodLabel(const l10n::AppLocalizations& texts, ReportPeriod period)
{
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

} // namespace quillora::reportcards
