/*
 * Shows one pupil's marks as a header, a strip of key figures and a table of subjects. The
 * constructor turns the chosen term, or all terms of the year, into one key and starts two watches
 * with it, one for the marks and one for the class standing. Each result is stored and followed by
 * render, which rebuilds the whole content from m_marks and m_standing. The fields are set once,
 * so another pupil or term needs a new report.
 */
#include "features/assessment/presentation/student_grades_report.h"

#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/sort.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/overview_strip.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "features/assessment/domain/mark_sheet_figures.h"
#include "features/assessment/presentation/student_grades_providers.h"
#include "features/school/presentation/school_print.h"
#include "quillora_domain/grading/grading_schema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <numeric>

using namespace Qt::StringLiterals;

namespace quillora::assessment {
namespace {

using widgets::TableColumn;

constexpr double kAverageScale = grading::CumulativeAverageSchema.scale;

// A score cell: the figure over the grading scale (in the error colour below half of it, made smaller rather
// than cut), or the empty text, small and muted.
widgets::TableCell scoreCell(std::optional<double> value, const QString& empty, bool bold)
{
    if (!value)
        return widgets::TableCell::styled(
            empty, theme::TextStyle::bodySmall, theme::ColorRole::onSurfaceVariant, false, true);
    // The stored value is compared, not the formatted text, and exactly half is not marked. On a
    // scale of 20, for instance, 9.5 gives 0.475 and the error colour, while 10 gives 0.5 and the
    // normal one.
    const std::optional<theme::ColorRole> ink
        = *value / kAverageScale < 0.5 ? std::optional(theme::ColorRole::error) : std::nullopt;
    widgets::TableCell cell
        = widgets::TableCell::styled(gradeFigure(value) + u" / "_s + MarkSheetFigures::noDecimals(kAverageScale),
            theme::TextStyle::labelLarge, ink, bold, true);
    cell.shrink = true;
    return cell;
}

// A numeric column of one figure per subject.
TableColumn<SubjectSummary> figureColumn(const QString& header,
    std::function<std::optional<double>(const SubjectSummary&)> figure, const QString& empty, bool bold,
    double minWidth)
{
    // The one figure function drives display, plain text and sorting, so the three cannot
    // disagree. Each lambda holds its own copy, because the column is used after this function has
    // returned.
    TableColumn<SubjectSummary> column;
    column.header = header;
    column.look = [figure, empty, bold](const SubjectSummary& row) { return scoreCell(figure(row), empty, bold); };
    column.text = [figure](const SubjectSummary& row) { return gradeFigure(figure(row)); };
    // Sorting works on the numbers; as text, "9" would come after "12".
    column.compare = [figure](const SubjectSummary& a, const SubjectSummary& b) {
        return utils::compareNumbers(figure(a), figure(b));
    };
    column.numeric = true;
    column.minWidth = minWidth;
    return column;
}

} // namespace

StudentGradesReport::StudentGradesReport(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setObjectName(u"gradesStudentReport"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    QStringList termIds;
    // With terms t1, t2 and t3, the key is "t2" when t2 is chosen and "t1,t2,t3" when no term is.
    // The order follows the term list, and a different order would be a different key for the
    // providers.
    if (m_fields.termId) {
        termIds.append(*m_fields.termId);
    } else {
        for (const academics::TermRow& term : m_fields.terms)
            termIds.append(term.id);
    }
    m_termKey = termIds.join(u',');
    // Puts content in place before either watch has reported. The term key has to be ready before
    // the watches, as both use it.
    render();
    state::watch(this,
        studentMarksProvider(StudentMarksKey {m_fields.viewer, m_fields.currentTermId, m_fields.pupil.id, m_termKey}),
        [this](const state::AsyncValue<QList<SubjectSummary>>& marks) {
            m_marks = marks;
            render();
        });
    state::watch(this, classStandingProvider(ClassStandingKey {m_fields.viewer, m_fields.pupil.id, m_termKey}),
        [this](const state::AsyncValue<std::optional<ClassStanding>>& standing) {
            // A value, which may be "no standing", replaces the stored one, and an error without a
            // value drops it. While a result is only loading, the earlier standing stays, so its
            // tiles do not vanish in between. A failure shows no message; the strip simply lacks
            // those tiles.
            if (standing.hasValue())
                m_standing = standing.value();
            else if (standing.hasError())
                m_standing.reset();
            render();
        });
}

// Rebuilds everything under a fresh m_content, so each early return below leaves a complete view:
// the error, the spinner or the notice for no subjects. It runs for either watch, and marks and
// standing may arrive in any order.
void StudentGradesReport::render()
{
    widgets::retireWidget(m_content);
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_column->addWidget(m_content);
    // The error replaces the view only when there are no marks at all; marks that are already
    // loaded stay visible when a later update fails.
    if (m_marks.hasError() && !m_marks.hasValue()) {
        auto* error = widgets::makeLabel(
            errors::FriendlyError::from(m_marks.error(), texts).oneLine(), theme::TextStyle::bodyMedium, m_content);
        error->setObjectName(u"gradesStudentError"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        column->addWidget(error);
        return;
    }
    if (!m_marks.hasValue()) {
        column->addSpacing(32);
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, m_content);
        spinner->setObjectName(u"gradesStudentLoading"_s);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    const QList<SubjectSummary>& summaries = m_marks.value();
    // The overall figure is the plain mean of the subject averages, and subjects without one are
    // left out instead of counting as zero. Averages of 12 and 15 plus one unmarked subject give
    // 27 / 2 = 13.5, with 3 subjects and 2 marked in the tiles below.
    QList<double> averages;
    for (const SubjectSummary& summary : summaries)
        if (summary.average)
            averages.append(*summary.average);
    std::optional<double> overall;
    if (!averages.isEmpty())
        overall = std::accumulate(averages.begin(), averages.end(), 0.0) / double(averages.size());

    column->addWidget(makeHeader(m_content));
    QList<widgets::StatTile::Fields> tiles;
    // Rank, class average and difference need a standing; without one the strip begins with the
    // overall average.
    if (m_standing) {
        const ClassStanding& standing = *m_standing;
        // Strictly less, so a pupil level with the class is not flagged. An average of 11 against
        // 12 gives a difference of -1 and sets the flag on that tile.
        const bool below = standing.studentAverage < standing.classAverage;
        tiles.append({texts.gradesStudentRank(), u"%1 / %2"_s.arg(standing.rank).arg(standing.classSize),
            u"emoji_events"_s, false});
        tiles.append(
            {texts.gradesStudentClassAverage(), MarkSheetFigures::fixed(standing.classAverage, 1), u"groups"_s, false});
        tiles.append(
            {texts.gradesStudentVsClass(), gradeDelta(standing.studentAverage - standing.classAverage), {}, below});
    }
    tiles.append(
        {texts.gradesStudentOverall(), overall ? MarkSheetFigures::fixed(*overall, 1) : u"-"_s, u"insights"_s, false});
    tiles.append({texts.gradesStudentSubjectsCount(), QString::number(summaries.size()), u"menu_book"_s, false});
    tiles.append({texts.gradesStudentMarkedCount(), QString::number(averages.size()), {}, false});
    auto* strip = new widgets::OverviewStrip(texts.gradesStudentOverviewTitle(), tiles, m_content);
    strip->setObjectName(u"gradesStudentStrip"_s);
    column->addWidget(strip);

    // Checked after the header and strip are added, so a pupil without subjects still gets a name,
    // the clear button and the counts.
    if (summaries.isEmpty()) {
        auto* none
            = widgets::makeLabel(&widgets::UiTexts::gradesStudentNoSubjects, theme::TextStyle::bodyMedium, m_content);
        none->setObjectName(u"gradesStudentNoSubjects"_s);
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        widgets::setTone(none, widgets::Tone::muted);
        column->addWidget(none);
        return;
    }
    column->addWidget(makeTable(summaries, m_content));
}

QWidget* StudentGradesReport::makeHeader(QWidget* parent) const
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = widgets::makeLabel(m_fields.pupil.name, theme::TextStyle::titleMedium, header);
    name->setObjectName(u"gradesStudentName"_s);
    name->setWordWrap(true);
    names->addWidget(name);
    // Without details no label is made, so no empty line is left under the name.
    if (const QString details = pupilDetails(m_fields.pupil); !details.isEmpty()) {
        auto* line = widgets::makeLabel(details, theme::TextStyle::bodySmall, header);
        line->setObjectName(u"gradesStudentDetails"_s);
        line->setWordWrap(true);
        widgets::setTone(line, widgets::Tone::muted);
        names->addWidget(line);
    }
    row->addLayout(names, 1);
    QPushButton* clear
        = widgets::makeButton(&widgets::UiTexts::gradesStudentClear, widgets::ButtonVariant::text, header);
    clear->setObjectName(u"gradesStudentClear"_s);
    widgets::setButtonIcon(clear, u"close"_s);
    // The handler keeps its own copy of the callback, and an empty callback makes the button do
    // nothing. In the panel it leads to clearPupil, which retires this report.
    connect(clear, &QPushButton::clicked, this, [onClear = m_fields.onClear] {
        if (onClear)
            onClear();
    });
    row->addWidget(clear, 0, Qt::AlignTop);
    return header;
}

// Builds one row per subject. The columns between the subject and the average depend on the
// period: one per term for a whole year, one per assessment name for a single term. A year of
// three terms has 1 + 3 + 1 = 5 columns.
QWidget* StudentGradesReport::makeTable(const QList<SubjectSummary>& summaries, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    using Row = SubjectSummary;
    QList<TableColumn<Row>> columns;
    // The header uses the same text as the subject count tile, so changing that text changes both.
    TableColumn<Row> subject
        = widgets::textColumn<Row>(texts.gradesStudentSubjectsCount(), [](const Row& row) { return row.subject; },
            {.compare = [](const Row& a, const Row& b) { return utils::compareText(a.subject, b.subject); },
                .flex = 2,
                .minWidth = 180,
                .primary = true});
    subject.look = [](const Row& row) { return widgets::TableCell::line(row.subject); };
    columns.append(subject);
    const bool wholeYear = !m_fields.termId;
    if (wholeYear) {
        for (qsizetype i = 0; i < m_fields.terms.size(); ++i) {
            // The id is copied out so that the column's function does not depend on the loop or on
            // m_fields.
            const QString termId = m_fields.terms[i].id;
            columns.append(figureColumn(
                academics::termLabel(m_fields.terms[i], i),
                [termId](const Row& row) { return termAverage(row, termId); }, texts.gradesStudentDash(), false, 116));
        }
    } else {
        // The names are gathered over all the subjects, so a subject that lacks one of these
        // assessments shows the dash in that column.
        for (const QString& name : assessmentNames(summaries))
            columns.append(figureColumn(
                name, [name](const Row& row) { return scoreOf(row, name); }, texts.gradesStudentDash(), false, 108));
    }
    // The average comes last and in bold. Its empty text says "not marked" where the other columns
    // show a dash, and its header tells a year average from a term average.
    columns.append(figureColumn(
        wholeYear ? texts.gradesStudentYearAverageCol() : texts.gradesStudentAverageCol(),
        [](const Row& row) { return row.average; }, texts.gradesStudentNotMarked(), true, 116));

    widgets::PaginatedTable<Row>::Fields fields;
    fields.rows = summaries;
    fields.columns = std::move(columns);
    fields.searchHint = texts.gradesStudentFilterSubject();
    // The printed title joins the document name and the pupil's name, with the class as subtitle,
    // so a printout shows whose marks it holds.
    fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), m_fields.viewer.schoolId,
        texts.printDocStudentMarks() + u" - "_s + m_fields.pupil.name,
        school::PrintOptions {.subtitle = m_fields.pupil.className});
    auto* table = new widgets::PaginatedTable<Row>(std::move(fields), parent);
    table->setObjectName(u"gradesStudentTable"_s);
    return table;
}

} // namespace quillora::assessment
