/*
 * Builds the pieces a results summary is drawn with: the text of an average, a section heading and
 * the row for one pupil. A row lays out four labels from left to right, with the name taking the
 * spare width, and colours the average when the caller asks for a warning.
 */
#include "features/class_results/presentation/pupil_line.h"

#include "core/theme/typography.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"
#include "quillora_domain/grading/decimal_rounding.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace quillora::class_results {

QString averageText(double average)
{
    // Rounding comes first, so ties follow the grading rule and number() only prints the result:
    // 11.25 gives "11.3" and 12 gives "12.0".
    return QString::number(grading::roundHalfAwayFromZero(average, 1), 'f', 1);
}

QLabel* makeResultsHeading(const QString& text, const QString& name, QWidget* parent)
{
    auto* heading = widgets::makeLabel(text, theme::TextStyle::titleSmall, parent);
    heading->setObjectName(name);
    heading->setContentsMargins(0, 8, 0, 4);
    return heading;
}

PupilLine::PupilLine(const PupilResult& result, bool warn, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"pupilLine"_s);
    setProperty("studentId", result.studentId);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    auto* rank = widgets::makeLabel(QString::number(result.rank), theme::TextStyle::bodySmall, this);
    rank->setObjectName(u"pupilLineRank"_s);
    // Room for four digits, so the names of ranks 1 to 9999 start at the same place.
    rank->setMinimumWidth(rank->fontMetrics().horizontalAdvance(u"0000"_s));
    widgets::setTone(rank, widgets::Tone::muted);
    row->addWidget(rank);
    auto* name = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, this);
    name->setObjectName(u"pupilLineName"_s);
    theme::setTextStyle(name, theme::TextStyle::bodyMedium);
    name->setText(result.name);
    // The label may cut the name short, so the tooltip carries it whole.
    name->setToolTip(result.name);
    row->addWidget(name, 1);
    auto* className = widgets::makeLabel(result.className, theme::TextStyle::bodySmall, this);
    className->setObjectName(u"pupilLineClass"_s);
    widgets::setTone(className, widgets::Tone::muted);
    row->addWidget(className);
    auto* average = widgets::makeLabel(averageText(result.average), theme::TextStyle::bodyMedium, this);
    average->setObjectName(u"pupilLineAverage"_s);
    average->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    widgets::setBold(average);
    // Measured after setBold so that the width can allow for the bold font; one fixed width keeps
    // the averages of all rows in a column.
    average->setFixedWidth(average->fontMetrics().horizontalAdvance(u"00.0"_s) + 12);
    if (warn)
        widgets::setTone(average, widgets::Tone::error);
    row->addWidget(average);
}

} // namespace quillora::class_results
