/*
 * Lets a viewer search for a pupil, pick one and read that pupil's marks for a year or a single
 * term. Two watches feed m_pupils and m_years, while user actions change the stored query, pupil,
 * year or term and then redraw. The redraw is split in two: renderMatches handles the result list
 * under the search field, and renderBody handles the pickers and the prompt, notice or report
 * below them. Both place widgets by position in m_column, so the search field must stay first and
 * the stretch last.
 */
#include "features/assessment/presentation/student_grades_panel.h"

#include "core/errors/friendly_error.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/wrap_layout.h"
#include "features/academics/data/calendar_repository.h"
#include "features/academics/presentation/year_term_pickers.h"
#include "features/assessment/presentation/student_grades_providers.h"
#include "features/assessment/presentation/student_grades_report.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::assessment {
namespace {

QLabel* smallText(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodySmall, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

QList<GradePupil> matchingPupils(const QList<GradePupil>& pupils, const QString& query, int most)
{
    QList<GradePupil> matches;
    const QString wanted = query.trimmed().toLower();
    // Without this return a blank query would match everyone, since every string contains the
    // empty string.
    if (wanted.isEmpty())
        return matches;
    for (const GradePupil& pupil : pupils) {
        // Checked before the next pupil is tested, so the scan stops once the list is full, and a
        // limit of 0 gives no matches.
        if (matches.size() >= most)
            break;
        // Both sides are lower-cased: the query " AN " becomes "an" and finds the name "Hanna" as
        // well as the code "AN-07".
        if (pupil.name.toLower().contains(wanted) || pupil.code.toLower().contains(wanted))
            matches.append(pupil);
    }
    return matches;
}

StudentGradesPanel::StudentGradesPanel(GradesViewer viewer, std::optional<QString> currentTermId, QWidget* parent)
    : QWidget(parent)
    , m_viewer(std::move(viewer))
    , m_currentTermId(std::move(currentTermId))
{
    setObjectName(u"studentGradesPanel"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 12, 16, 16);
    m_column->setSpacing(12);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"gradesStudentSearch"_s);
    widgets::bindPlaceholder(m_search, &widgets::UiTexts::gradesStudentSearchHint);
    m_search->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    // The close button shows only while there is something to clear.
    QAction* clear = m_search->addAction(theme::Icon::icon(u"close"_s), QLineEdit::TrailingPosition);
    clear->setObjectName(u"gradesStudentSearchClear"_s);
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, [this] { setQuery(QString()); });
    // Typing and setText both arrive here, so the clear button and m_query follow the field
    // whichever way it changes.
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        clear->setVisible(!text.isEmpty());
        setQuery(text);
    });
    m_column->addWidget(m_search);
    // The stretch takes the spare height and keeps the content at the top. renderBody inserts at
    // count() - 1, which is the place just before it.
    m_column->addStretch(1);

    // The watch callbacks insert into m_column, so the search field and the stretch have to be in
    // place before this point. A new pupil list redraws only the matches; the chosen pupil is a
    // copy in m_pupil and stays as it was picked.
    state::watch(this, gradeStudentsProvider(m_viewer), [this](const state::AsyncValue<QList<GradePupil>>& pupils) {
        m_pupils = pupils;
        renderMatches();
    });
    state::watch(this, academics::yearsProvider(m_viewer.schoolId),
        [this](const state::AsyncValue<QList<academics::YearRow>>& years) {
            m_years = years.valueOr({});
            // A default year is picked only while none is chosen, so later updates of the list
            // never override the user's choice. The current year wins, otherwise the first in the
            // list; an empty list leaves the choice open for the next update.
            if (!m_yearId && !m_years.isEmpty()) {
                const auto current = std::find_if(
                    m_years.begin(), m_years.end(), [](const academics::YearRow& year) { return year.isCurrent; });
                m_yearId = (current != m_years.end() ? *current : m_years.first()).id;
            }
            renderBody();
        });
    renderMatches();
    renderBody();
}

// Returns a pointer into m_years, valid only until the next update replaces that list. It is null
// when no year is chosen or the chosen one is no longer in the list.
const academics::YearRow* StudentGradesPanel::year() const
{
    for (const academics::YearRow& year : m_years)
        if (m_yearId && year.id == *m_yearId)
            return &year;
    return nullptr;
}

void StudentGradesPanel::setQuery(const QString& query)
{
    // setText emits textChanged, which calls back into this method with the same text. That inner
    // call stores the query and redraws, so the outer call finds query equal to m_query and
    // returns without a second redraw.
    if (m_search->text() != query)
        m_search->setText(query);
    if (query == m_query)
        return;
    m_query = query;
    renderMatches();
}

void StudentGradesPanel::choosePupil(const GradePupil& pupil)
{
    // The pupil is copied before the query is cleared: the argument may belong to the tapped
    // tile's callback, and clearing the query retires that tile.
    m_pupil = pupil;
    setQuery(QString());
    renderBody();
}

void StudentGradesPanel::chooseYear(const std::optional<QString>& yearId)
{
    // The picker's empty choice is ignored, so a chosen year can be replaced but not unset.
    if (!yearId)
        return;
    m_yearId = yearId;
    // A term belongs to one year, so a new year starts again with the whole year shown.
    m_termId.reset();
    renderBody();
}

void StudentGradesPanel::chooseTerm(const std::optional<QString>& termId)
{
    // No term means the whole year, so an empty choice is stored here, unlike in chooseYear.
    m_termId = termId;
    renderBody();
}

void StudentGradesPanel::clearPupil()
{
    m_pupil.reset();
    renderBody();
}

void StudentGradesPanel::renderMatches()
{
    widgets::retireWidget(m_matches);
    m_matches = nullptr;
    // Leaving here keeps m_matches null, so nothing is inserted under the search field for a blank
    // query.
    if (m_query.trimmed().isEmpty())
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (m_pupils.hasError()) {
        m_matches = smallText(
            errors::FriendlyError::from(m_pupils.error(), texts).oneLine(), u"gradesStudentSearchError"_s, this);
        widgets::setTone(m_matches, widgets::Tone::error);
    } else if (!m_pupils.hasValue()) {
        auto* bar = new QProgressBar(this);
        bar->setObjectName(u"gradesStudentSearching"_s);
        // A range of 0 to 0 makes Qt draw a busy indicator instead of a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        m_matches = bar;
    } else if (const QList<GradePupil> matches = matchingPupils(m_pupils.value(), m_query, mostMatches);
               matches.isEmpty()) {
        m_matches = smallText(texts.gradesStudentNoMatch(), u"gradesStudentNoMatch"_s, this);
    } else {
        auto* card = new QFrame(this);
        card->setObjectName(u"gradesStudentMatches"_s);
        card->setProperty("card", true);
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        for (const GradePupil& pupil : matches) {
            // The callback holds its own copy of the pupil, because the matches list ends with
            // this method.
            auto* tile = new widgets::MobileListTile(
                {.title = pupil.name, .subtitle = pupilDetails(pupil), .onTap = [this, pupil] { choosePupil(pupil); }},
                card);
            tile->setObjectName(u"gradesStudentMatch"_s);
            tile->setProperty("studentId", pupil.id);
            rows->addWidget(tile);
        }
        m_matches = card;
    }
    // Index 1 is directly under the search field, above the pickers and the body.
    m_column->insertWidget(1, m_matches);
}

// Rebuilds the pickers each time but replaces the body only when needed. m_report points to the
// same widget as m_body while a report is shown, so it must be cleared whenever the body is
// retired.
void StudentGradesPanel::renderBody()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    widgets::retireWidget(m_pickers);
    m_pickers = nullptr;
    const academics::YearRow* chosen = year();
    // The terms are copied, and without a known year the list is empty, which leads to the "no
    // terms" label below.
    const QList<academics::TermRow> terms = chosen ? chosen->terms : QList<academics::TermRow>();
    if (!m_pupil) {
        widgets::retireWidget(m_body);
        m_report = nullptr;
        m_body = new QWidget(this);
        m_body->setObjectName(u"gradesStudentPrompt"_s);
        auto* column = new QVBoxLayout(m_body);
        column->setContentsMargins(0, 32, 0, 32);
        column->setSpacing(8);
        auto* icon = new widgets::IconView(u"person_search"_s, 40, theme::ColorRole::onSurfaceVariant, m_body);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* title
            = widgets::makeLabel(&widgets::UiTexts::gradesStudentPickPrompt, theme::TextStyle::titleMedium, m_body);
        title->setObjectName(u"gradesStudentPickPrompt"_s);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* hint = smallText(texts.gradesStudentPickHint(), u"gradesStudentPickHint"_s, m_body);
        hint->setAlignment(Qt::AlignCenter);
        widgets::setTone(hint, widgets::Tone::muted);
        column->addWidget(hint);
        m_column->insertWidget(m_column->count() - 1, m_body);
        return;
    }

    m_pickers = new QWidget(this);
    m_pickers->setObjectName(u"gradesStudentPickers"_s);
    auto* wrap = new widgets::WrapLayout(m_pickers);
    wrap->setContentsMargins(0, 0, 0, 0);
    academics::addYearAndTermPickers(
        wrap, u"gradesStudent"_s, m_years, m_yearId, [this](const std::optional<QString>& id) { chooseYear(id); },
        terms, m_termId, [this](const std::optional<QString>& id) { chooseTerm(id); });

    // The report stays while its pupil and terms do: the standing is worked out once for them.
    const bool same = m_report && m_report->fields().pupil == *m_pupil && m_report->fields().terms == terms
        && m_report->fields().termId == m_termId;
    // Picking another term changes termId, so the report is replaced. A year update that leaves
    // the pupil's terms equal keeps the report and rebuilds only the pickers.
    if (!same || terms.isEmpty()) {
        widgets::retireWidget(m_body);
        m_report = nullptr;
        if (terms.isEmpty()) {
            auto* none
                = widgets::makeLabel(&widgets::UiTexts::gradesStudentNoTerms, theme::TextStyle::bodyMedium, this);
            none->setObjectName(u"gradesStudentNoTerms"_s);
            none->setAlignment(Qt::AlignCenter);
            none->setWordWrap(true);
            widgets::setTone(none, widgets::Tone::muted);
            m_body = none;
        } else {
            m_report = new StudentGradesReport(
                {m_viewer, *m_pupil, terms, m_termId, m_currentTermId, [this] { clearPupil(); }}, this);
            m_body = m_report;
        }
        m_column->insertWidget(m_column->count() - 1, m_body);
    }
    // Inserted last and at the body's own index, so the pickers land directly above the body
    // whether it was kept or just created.
    m_column->insertWidget(m_column->indexOf(m_body), m_pickers);
}

} // namespace quillora::assessment
