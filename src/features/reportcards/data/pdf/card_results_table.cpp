// The results table of a printed card: one line per subject, optionally grouped by department.

#include "core/print/pdf_table.h"
#include "features/reportcards/data/pdf/card_render.h"
#include "features/reportcards/domain/canvas_rules.h"
#include "features/reportcards/domain/template_values.h"
#include "l10n/app_localizations.h"

#include <functional>

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::reportcards::pdf {

using print::Block;
using print::TableRow;
using print::Width;
using Column = tpl::ResultColumn;

namespace {

// One column of the drawn table: a results column, and for sequence and term columns which one.
struct Physical {
    Column kind;
    // Position in card.sequences or card.terms, and also in each line's marks or termAverages, so
    // those lists must run in the same order. Other kinds carry 0 and don't read it.
    qsizetype index = 0;
};

// Decides the side of headings only. Body cells pass their own side to cell() in lineCells, so a
// new text column has to be set in both places.
bool leftAligned(Column column)
{
    return column == Column::subject || column == Column::teacher || column == Column::remark
        || column == Column::descriptor || column == Column::initials || column == Column::grade;
}

} // namespace

// Returns a function of the catalogue instead of finished text, so the caller chooses how to
// resolve it: resultsHeader gives it to text() for a single string or to label() for the paper
// heading.
CatalogueText standardHeading(Column column)
{
    using L = l10n::AppLocalizations;
    switch (column) {
    case Column::subject:
        return [](const L& c) { return c.reportCardColSubject(); };
    case Column::average:
        return [](const L& c) { return c.tplColAverageOutOf(20); };
    case Column::coefficient:
        return [](const L& c) { return c.reportCardColCoefficient(); };
    case Column::weighted:
        return [](const L& c) { return c.reportCardColWeighted(); };
    case Column::rank:
        return [](const L& c) { return c.tplColRank(); };
    case Column::classAverage:
        return [](const L& c) { return c.tplColClassAvg(); };
    case Column::classMin:
        return [](const L& c) { return c.tplColMin(); };
    case Column::classMax:
        return [](const L& c) { return c.tplColMax(); };
    case Column::teacher:
        return [](const L& c) { return c.tplColTeacher(); };
    case Column::remark:
        return [](const L& c) { return c.tplColRemark(); };
    case Column::result:
        return [](const L& c) { return c.reportCardColResult(); };
    case Column::percent:
        return [](const L& c) { return c.tplColPercent(); };
    case Column::grade:
        return [](const L& c) { return c.tplColGrade(); };
    case Column::descriptor:
        return [](const L& c) { return c.tplColDescriptor(); };
    case Column::initials:
        return [](const L& c) { return c.tplColInitials(); };
    // These two have no standard heading, because each of their drawn columns is headed by the
    // name of its own sequence or term.
    case Column::sequences:
    case Column::termAverages:
        break;
    }
    // A callable that yields an empty string, not an empty function, so callers can invoke the
    // result without testing it first.
    return [](const L&) { return QString(); };
}

namespace {

// Expands the chosen columns into the ones really drawn, keeping their order. With two sequences
// on the card, subject, sequences, average becomes subject, sequence 0, sequence 1, average. A
// card without sequences or terms simply loses that column. The header, the widths and the body
// cells all rely on this one list to stay aligned.
QList<Physical> drawnColumns(const tpl::ResultsTableSettings& settings, const ReportCardDocument& card)
{
    QList<Physical> columns;
    for (const Column column : settings.columns) {
        if (column == Column::sequences) {
            for (qsizetype i = 0; i < card.sequences.size(); ++i)
                columns.append({column, i});
        } else if (column == Column::termAverages) {
            for (qsizetype i = 0; i < card.terms.size(); ++i)
                columns.append({column, i});
        } else {
            columns.append({column, 0});
        }
    }
    return columns;
}

// Gives null both when no caption is stored and when the stored one is empty, so callers need a
// single test to fall back to the standard heading. The pointer leads into settings and is valid
// only as long as they are.
const tpl::LocalText* ownCaption(const tpl::ResultsTableSettings& settings, Column column)
{
    const auto found = settings.captions.find(column);
    return found != settings.captions.end() && !found->second.isEmpty() ? &found->second : nullptr;
}

} // namespace

// Makes one block per drawn column, in the order of drawnColumns. The text comes from the first
// source that applies: the sequence or term name, the caption from the settings, then the standard
// heading.
QList<Block> CardRender::resultsHeader(const tpl::ResultsTableBlock& block) const
{
    const tpl::ResultsTableSettings& settings = block.settings();
    const ReportCardDocument& card = document();
    const double f = fontSize();
    const bool solid = solidHeader();
    const auto head = [&](const Physical& column) -> Block {
        // White is forced only over a solid header; otherwise the empty value leaves the choice of
        // colour to the style helpers.
        const std::optional<QColor> headColour = solid ? std::optional<QColor>(QColor(Qt::white)) : std::nullopt;
        // Handled before any caption is looked up, since one caption per kind could not tell
        // several sequence columns apart. The index is within range because drawnColumns took it
        // from these same lists.
        if (column.kind == Column::sequences || column.kind == Column::termAverages) {
            const QString name
                = column.kind == Column::sequences ? card.sequences[column.index].name : card.terms[column.index].name;
            print::TextStyle style = st(0.8 * f, true, headColour);
            style.align = Qt::AlignRight;
            return padded(print::text(name, style), 3, 3);
        }
        const Qt::Alignment align = leftAligned(column.kind) ? Qt::AlignLeft : Qt::AlignRight;
        const tpl::LocalText* own = ownCaption(settings, column.kind);
        // On screen a heading is one text that wraps; on paper a standard one may stand in two languages.
        if (own || screen()) {
            print::TextStyle style = st(0.85 * f, true, headColour);
            style.align = align;
            return padded(print::text(own ? local(*own) : text(standardHeading(column.kind)), style), 3, 3);
        }
        return padded(label(standardHeading(column.kind), align, true, headColour, 0.85 * f), 3, 3);
    };
    QList<Block> header;
    for (const Physical& column : drawnColumns(settings, card))
        header << head(column);
    return header;
}

// Works in three stages: a width for each drawn column, then the body rows, then the header and
// line style. Every row has to supply one cell per entry of columns, even where it has nothing to
// show, or its later cells would slip under the wrong heading.
Block CardRender::resultsTable(const tpl::ResultsTableBlock& block) const
{
    const tpl::ResultsTableSettings& settings = block.settings();
    const ReportCardDocument& card = document();
    const double f = fontSize();
    const bool markBelowPass = layout().style.markBelowPass;
    const bool onScreen = screen();
    const QList<Physical> columns = drawnColumns(settings, card);
    const auto caption = [&](Column column) { return ownCaption(settings, column); };

    QList<print::TableColumnSpec> widths;
    for (const Physical& column : columns) {
        // On screen all widths are shares taken from the canvas rules, so the fixed paper widths
        // below don't apply there.
        if (onScreen) {
            widths.append({Width::flex(canvas::columnWeight(column.kind))});
            continue;
        }
        switch (column.kind) {
        case Column::subject:
            widths.append({Width::flex(3)});
            break;
        case Column::sequences:
            widths.append({Width::fixed(42)});
            break;
        case Column::termAverages:
            widths.append({Width::fixed(42)});
            break;
        case Column::average:
        case Column::weighted:
            widths.append({Width::fixed(50)});
            break;
        case Column::coefficient:
        case Column::rank:
            widths.append({Width::fixed(30)});
            break;
        case Column::teacher:
        case Column::remark:
            widths.append({Width::flex(2)});
            break;
        case Column::grade:
            // With a caption from the settings the column stops being fixed at 30 and takes a
            // share of the flexible space, 1.1 against the subject's 3.
            widths.append({caption(Column::grade) ? Width::flex(1.1) : Width::fixed(30)});
            break;
        case Column::descriptor:
            widths.append({Width::flex(1.6)});
            break;
        // Class average, lowest, highest, percent, result and initials end up here. A new column
        // kind would too, without a compiler warning about a missing case.
        default:
            widths.append({Width::fixed(40)});
            break;
        }
    }

    // Builds a plain body cell. Alignment defaults to the right for numbers, so text columns must
    // pass false for it.
    const auto cell = [&](const QString& value, bool bold = false, std::optional<QColor> colour = std::nullopt,
                          bool right = true, bool under = false) {
        print::TextStyle style = st(f, bold, colour);
        style.underline = under;
        style.align = right ? Qt::AlignRight : Qt::AlignLeft;
        if (onScreen)
            style.maxLines = 2;
        return padded(print::text(value, style), 3, 0.32 * f);
    };
    // Builds a cell for a mark or average. The judge is a second value to compare with the pass
    // mark when the shown one is on another scale: a line with average 8 and weighted 24 shows 24
    // but is judged on 8.
    const auto markCell = [&](std::optional<double> value, bool absent = false, bool bold = false, bool entered = false,
                              std::optional<double> judge = std::nullopt) {
        // On paper an absence returns here, in red whatever the markBelowPass setting and with no
        // underline. On screen it carries on and is shown like any other value.
        if (absent && !onScreen)
            return cell(text([](const l10n::AppLocalizations& c) { return c.tplAbsent(); }), bold, markRed);
        const std::optional<double> judged = judge ? judge : value;
        // The comparison is strict, so a mark equal to the pass mark stays plain. With neither a
        // value nor a judge, nothing is marked. Colour and underline are set from the same flag.
        const bool low = markBelowPass && judged && *judged < ReportCardDocument::passMark();
        // Marks of a sequence go through their own formatter; computed values such as averages go
        // through num1.
        const QString shown = entered ? TemplateValues::mark(value) : num1(value);
        return cell(shown, bold, low ? std::optional<QColor>(markRed) : std::nullopt, true, low);
    };
    // Turns one subject into a row of cells. The percentage and the grade band both derive from
    // the average, so a subject without one leaves its percent, grade and descriptor cells blank.
    const auto lineCells = [&](const ReportSubjectLine& line) {
        const std::optional<double> percent
            = line.average ? std::optional<double>(TemplateValues::percentOf(*line.average)) : std::nullopt;
        const std::optional<tpl::GradeBand> band = line.average ? tpl::GradeBand::of(bands(), percent) : std::nullopt;
        QList<Block> cells;
        for (const Physical& column : columns) {
            // Each case adds exactly one cell and there is no default, so a new column kind needs
            // a case here to keep the row complete.
            switch (column.kind) {
            case Column::sequences: {
                // A line may hold fewer marks than the card has sequences. With three sequences
                // and two marks, the third column gets a default SubjectMark instead of a read
                // past the end.
                const SubjectMark mark = column.index < line.marks.size() ? line.marks[column.index] : SubjectMark {};
                cells << markCell(mark.mark, mark.absent, false, true);
                break;
            }
            case Column::termAverages:
                cells << markCell(
                    column.index < line.termAverages.size() ? line.termAverages[column.index] : std::nullopt);
                break;
            case Column::average:
                cells << markCell(line.average, false, true);
                break;
            case Column::weighted:
                // The weighted value is shown but the average is judged, because only the average
                // is on the scale of the pass mark.
                cells << markCell(line.weighted, false, false, false, line.average);
                break;
            case Column::coefficient:
                cells << cell(onScreen ? TemplateValues::fixed(line.coefficient, 0) : wholeOrOne(line.coefficient));
                break;
            case Column::rank:
                cells << cell(line.rank ? QString::number(*line.rank) : QString());
                break;
            case Column::classAverage:
                cells << cell(line.statistics ? num1(line.statistics->average) : QString());
                break;
            case Column::classMin:
                cells << cell(line.statistics ? num1(line.statistics->lowest) : QString());
                break;
            case Column::classMax:
                cells << cell(line.statistics ? num1(line.statistics->highest) : QString());
                break;
            case Column::percent:
                cells << cell(percent ? TemplateValues::fixed(*percent, 0) : QString());
                break;
            case Column::subject:
                cells << cell(line.subjectName, false, std::nullopt, false);
                break;
            case Column::teacher:
                cells << cell(line.teacherName.value_or(QString()), false, std::nullopt, false);
                break;
            case Column::remark:
                cells << cell(line.remark.value_or(QString()), false, std::nullopt, false);
                break;
            case Column::result:
                // On paper a subject without an average leaves this blank, while on screen the
                // verdict from line.passed is printed regardless.
                cells << cell(line.average || onScreen ? text([passed = line.passed](const l10n::AppLocalizations& c) {
                    return passed ? c.reportCardPass() : c.reportCardFail();
                })
                                                       : QString(),
                    false, std::nullopt, false);
                break;
            case Column::grade:
                cells << cell(band ? band->grade : QString(), true, std::nullopt, false);
                break;
            case Column::descriptor:
                cells << cell(band ? TemplateValues::local(catalogue(), band->descriptor) : QString(), false,
                    std::nullopt, false);
                break;
            case Column::initials:
                cells << cell(TemplateValues::initials(line.teacherName), false, std::nullopt, false);
                break;
            }
        }
        return cells;
    };

    QList<TableRow> rows;
    const bool zebraOn = layout().style.zebra;
    // Striping counts from the start of each run, so in a grouped table the first subject under
    // every department is plain and the second is tinted.
    const auto addRun = [&](const QList<const ReportSubjectLine*>& run) {
        for (qsizetype i = 0; i < run.size(); ++i)
            rows.append({lineCells(*run[i]), zebraOn && i % 2 == 1 ? zebra() : QColor(), std::nullopt});
    };
    // Builds the subtotal row of one department. Sequence and term columns get their own weighted
    // averages through wavg, while the overall average is the sum of points over the sum of
    // coefficients.
    const auto totalCells = [&](const QString& group, const QList<const ReportSubjectLine*>& lines) {
        double coefficients = 0;
        double points = 0;
        for (const ReportSubjectLine* line : lines) {
            // Only subjects with an average add their coefficient, so an unmarked one doesn't pull
            // the group down. Averages 12 and 15 with coefficients 3 and 1 give 51 points over 4,
            // or 12.75; counting an unmarked subject of coefficient 2 would make it 8.5.
            if (line->average)
                coefficients += line->coefficient;
            points += line->weighted.value_or(0);
        }
        // Averages one column over the group, weighted by coefficient. Subjects without a value
        // are left out of both sums: 10 with coefficient 2 and 16 with coefficient 1 give 36 over
        // 3, which is 12, however many others are empty.
        const auto wavg = [&](const std::function<std::optional<double>(const ReportSubjectLine&)>& of) {
            double sum = 0;
            double weights = 0;
            bool any = false;
            for (const ReportSubjectLine* line : lines) {
                if (const std::optional<double> value = of(*line)) {
                    sum += *value * line->coefficient;
                    weights += line->coefficient;
                    any = true;
                }
            }
            // When no subject has a value, or all the coefficients are 0, the cell stays empty and
            // no division by zero takes place.
            return any && weights > 0 ? std::optional<double>(sum / weights) : std::nullopt;
        };
        QList<Block> cells;
        for (const Physical& column : columns) {
            const qsizetype i = column.index;
            switch (column.kind) {
            case Column::sequences:
                cells << markCell(wavg([i](const ReportSubjectLine& line) {
                    return i < line.marks.size() ? line.marks[i].mark : std::nullopt;
                }),
                    false, true);
                break;
            case Column::termAverages:
                cells << markCell(wavg([i](const ReportSubjectLine& line) {
                    return i < line.termAverages.size() ? line.termAverages[i] : std::nullopt;
                }),
                    false, true);
                break;
            // The left margin is a full font size, which sets the label further in than the
            // subject names, whose padding is 3.
            case Column::subject: {
                print::TextStyle style = st(0.92 * f, true);
                cells << print::box(
                    print::text(
                        text([group](const l10n::AppLocalizations& c) { return c.tplGroupTotal(group); }), style),
                    {QMarginsF(f, 0.32 * f, 0, 0.32 * f)});
                break;
            }
            case Column::average:
                cells << markCell(
                    coefficients > 0 ? std::optional<double>(points / coefficients) : std::nullopt, false, true);
                break;
            case Column::coefficient:
                cells << cell(onScreen ? TemplateValues::fixed(coefficients, 0) : wholeOrOne(coefficients), true);
                break;
            case Column::weighted:
                cells << cell(TemplateValues::fixed(points, 1), true);
                break;
            // Rank, class figures and text columns have no group total, but the empty cell is
            // still needed to hold their place in the row.
            default:
                cells << print::spacer(0);
                break;
            }
        }
        return cells;
    };

    // Pointers into card.lines, so grouping copies no subject; the card must stay unchanged until
    // the rows are built.
    QList<const ReportSubjectLine*> all;
    for (const ReportSubjectLine& line : card.lines)
        all.append(&line);
    // Without a single department name, grouping would put every subject under the one heading for
    // other subjects, so the table falls back to a plain list.
    const bool grouped = settings.groupBy == tpl::GroupBy::department
        && std::any_of(all.cbegin(), all.cend(),
            [](const ReportSubjectLine* line) { return line->groupName && !line->groupName->isEmpty(); });
    if (!grouped) {
        addRun(all);
    } else {
        const QString other = text([](const l10n::AppLocalizations& c) { return c.tplOtherSubjects(); });
        // QHash keeps no order, so the names are also listed as they first appear. Lines from
        // Science, Arts, Science print Science with both its lines, then Arts.
        QStringList order;
        QHash<QString, QList<const ReportSubjectLine*>> groups;
        for (const ReportSubjectLine* line : all) {
            // On screen a name of spaces is a group of its own; on paper it joins the other subjects.
            const bool named
                = line->groupName && !(onScreen ? line->groupName->isEmpty() : line->groupName->trimmed().isEmpty());
            const QString name = named ? *line->groupName : other;
            if (!groups.contains(name))
                order << name;
            groups[name].append(line);
        }
        // The two styles named here each switch off the other part; any further style gets both
        // heading and subtotal.
        const bool headings = settings.groupStyle != tpl::GroupStyle::subtotal;
        const bool subtotals = settings.groupStyle != tpl::GroupStyle::heading;
        const QColor headingColour = accent();
        for (const QString& name : std::as_const(order)) {
            if (headings) {
                QList<Block> cells {padded(print::text(name.toUpper(), st(f, true, headingColour)), 3, 0.32 * f)};
                // Starts at 1 because the name already fills the first cell.
                for (qsizetype i = 1; i < columns.size(); ++i)
                    cells << print::spacer(0);
                // On screen the heading is a band across the table under a grey line, crossed by no column line;
                // on paper it is a row whose first cell holds the name.
                if (onScreen)
                    rows.append({cells, {}, print::TableLine {0.6, grey616161}, true});
                else
                    rows.append({cells, {}, std::nullopt});
            }
            addRun(groups.value(name));
            if (subtotals)
                rows.append({totalCells(name, groups.value(name)), tint(), print::TableLine {0.5, accent()}});
        }
    }

    const QList<Block> header = resultsHeader(block);
    print::TableStyle style;
    // The cells bring their own padding, mostly through padded(), so table padding would be added
    // on top of it.
    style.cellPadding = 0;
    style.minRowHeight = 0;
    style.cellsAtTop = true;
    style.outerLines = print::TableLine {0.9, accent()};
    style.rowLines = print::TableLine {0.6, grey757575};
    style.columnLines = print::TableLine {0.8, grey424242};
    // On paper the minimum follows the type size, 40 at size 10; on screen it is zero, leaving the
    // shares alone to decide.
    style.minFlexWidth = onScreen ? 0 : 4 * f;
    return print::table(widths, TableRow {header, headFill(), std::nullopt}, rows, style);
}

} // namespace quillora::reportcards::pdf
