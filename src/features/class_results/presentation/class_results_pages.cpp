#include "features/class_results/presentation/class_results_pages.h"

#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/retire_widget.h"
#include "features/academics/data/calendar_repository.h"
#include "features/class_results/presentation/academics_panel.h"
#include "features/home/presentation/section_pages.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::class_results {
namespace {

// The section's page: its header, then the summary while the school has a current term.
class ResultsSectionPage : public QWidget {
public:
    explicit ResultsSectionPage(std::optional<QString> schoolId)
    {
        setObjectName(u"resultsSectionPage"_s);
        const widgets::UiTexts& texts = widgets::uiTexts();
        m_column = widgets::fillWithPageColumn(this, 1160);
        m_column->setContentsMargins(24, 24, 24, 24);
        m_column->setSpacing(16);
        m_column->addWidget(new widgets::PageHeader(
            {texts.reportCardsPageEyebrow(), texts.navReportCards(), u"school"_s, texts.academicsTab()}, {}, this));
        m_column->addStretch(1);
        if (!schoolId) {
            show(texts.reportCardsPageNoActiveSchoolTitle(), {});
            return;
        }
        state::watch(this, academics::currentTermProvider(*schoolId),
            [this, id = *schoolId](const state::AsyncValue<std::optional<academics::TermRow>>& term) {
                const bool hasTerm = term.hasValue() && term.value().has_value();
                if (hasTerm == m_hasTerm && m_body)
                    return;
                m_hasTerm = hasTerm;
                const widgets::UiTexts& texts = widgets::uiTexts();
                if (hasTerm)
                    place(new AcademicsPanel(id, this));
                else
                    show(texts.reportCardsPageNoTermTitle(), texts.reportCardsPageNoTermSubtitle());
            });
    }

private:
    void show(const QString& title, const QString& subtitle)
    {
        auto* box = new QWidget(this);
        box->setObjectName(u"resultsNoTerm"_s);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 32, 0, 32);
        auto* heading = widgets::makeLabel(title, theme::TextStyle::titleMedium, box);
        heading->setAlignment(Qt::AlignCenter);
        column->addWidget(heading);
        if (!subtitle.isEmpty()) {
            auto* line = widgets::makeLabel(subtitle, theme::TextStyle::bodyMedium, box);
            line->setAlignment(Qt::AlignCenter);
            line->setWordWrap(true);
            widgets::setTone(line, widgets::Tone::muted);
            column->addWidget(line);
        }
        place(box);
    }

    void place(QWidget* body)
    {
        widgets::retireWidget(m_body);
        m_body = body;
        m_column->insertWidget(m_column->count() - 1, m_body);
    }

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    bool m_hasTerm = false;
};

} // namespace

void registerClassResultsPages()
{
    if (home::sectionPageFactory(home::AppSection::reportCards))
        return;
    home::registerSectionPage(home::AppSection::reportCards, [](const home::SectionPageContext& context) {
        return std::make_unique<ResultsSectionPage>(context.activeSchoolId);
    });
}

} // namespace quillora::class_results
