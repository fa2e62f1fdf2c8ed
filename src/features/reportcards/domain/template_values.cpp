/*
 * Formats the figures of a report card as short texts. value() and caption() each switch over the
 * same set of items, so a new item needs a case in both. value() builds its texts from fixed(),
 * date() and local(), while mark(), sequenceAverages() and initials() serve other parts of a card.
 * Missing data gives an empty text or none, except the honour roll, which has a wording of its
 * own.
 */
#include "features/reportcards/domain/template_values.h"

#include "l10n/app_localizations.h"
#include "quillora_domain/grading/decimal_rounding.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

using domain::templates::GradeBand;
using domain::templates::LocalText;

// Rounding comes before formatting, so that the formatter has no tie left to settle: 12.25 at one
// decimal gives "12.3". The C locale keeps the decimal point the same in every language.
QString TemplateValues::fixed(double number, int decimals)
{
    return QLocale::c().toString(grading::roundHalfAwayFromZero(number, decimals), 'f', decimals);
}

QString TemplateValues::value(const l10n::AppLocalizations& catalogue, const ReportCardDocument& card, StatItem item,
    const std::vector<GradeBand>& bands)
{
    const double percentage = percentOf(card.generalAverage);
    // The band is found from the unrounded percentage, not the printed one: an average of 11.992
    // on 20 prints as 60.0 but is graded as 59.96. No matching band leaves the grade and the
    // descriptor empty.
    const std::optional<GradeBand> band = GradeBand::of(bands, percentage);
    const ReportClassPlacement& placement = card.placement;
    const auto whole = [](double number) { return fixed(number, 0); };
    switch (item) {
    case StatItem::generalAverage:
        return fixed(card.generalAverage, 1) + u" / "_s + whole(ReportCardDocument::scale());
    case StatItem::percentage:
        return catalogue.percentText(fixed(percentage, 1));
    case StatItem::classPosition:
        // Rank 0 stands for a pupil without a place. Otherwise rank 3, tied, in a class of 42
        // gives "3= / 42".
        if (placement.rank == 0)
            return {};
        return QString::number(placement.rank) + (placement.tied ? u"="_s : QString()) + u" / "_s
            + QString::number(placement.classSize);
    case StatItem::classAverage:
        return fixed(placement.classAverage, 1);
    case StatItem::highest:
        return fixed(placement.highest, 1);
    case StatItem::lowest:
        return fixed(placement.lowest, 1);
    case StatItem::classPassRate:
        // Keeps an empty class from dividing by zero.
        if (placement.classSize == 0)
            return {};
        // The cast makes this a floating-point division: 28 passes out of 42 give 66.7, where
        // whole numbers would give 0.
        return catalogue.percentText(fixed(double(placement.passCount) / placement.classSize * 100, 1));
    case StatItem::classSize:
        return QString::number(placement.classSize);
    case StatItem::subjectsPassed:
        // The second number counts every subject line on the card, with or without marks.
        return QString::number(card.subjectsPassed) + u" / "_s + QString::number(card.lines.size());
    case StatItem::totalCoefficient:
        return whole(card.totalCoefficient);
    case StatItem::totalPoints:
        return fixed(card.totalPoints, 1);
    case StatItem::daysAbsent:
        return QString::number(card.attendance.absent);
    case StatItem::daysLate:
        return QString::number(card.attendance.late);
    case StatItem::result:
        return card.passed ? catalogue.reportCardPassUpper() : catalogue.reportCardFailUpper();
    case StatItem::classPassCount:
        return QString::number(placement.passCount);
    case StatItem::daysPresent:
        return QString::number(card.attendance.present);
    case StatItem::incidents:
        return QString::number(card.conduct.incidents);
    case StatItem::termEnds:
        return date(card.term.endsOn);
    case StatItem::nextTermBegins:
        return date(card.term.nextStartsOn);
    case StatItem::overallGrade:
        return band ? band->grade : QString();
    case StatItem::overallDescriptor:
        return band ? local(catalogue, band->descriptor) : QString();
    case StatItem::honourRoll:
        // A pupil off the honour roll gets the catalogue's word for none, so the figure is not
        // left blank.
        return card.decision.honourRoll ? *card.decision.honourRoll : catalogue.tplNone();
    }
    // The switch has no default, which lets a compiler warn about an item without a case. This
    // line serves a value outside the enumeration.
    return {};
}

QString TemplateValues::caption(const l10n::AppLocalizations& catalogue, StatItem item)
{
    switch (item) {
    case StatItem::generalAverage:
        return catalogue.tplGeneralAverage();
    case StatItem::percentage:
        return catalogue.tplPercentage();
    case StatItem::classPosition:
        return catalogue.tplPosition();
    case StatItem::classAverage:
        return catalogue.tplClassAverage();
    case StatItem::highest:
        return catalogue.tplHighest();
    case StatItem::lowest:
        return catalogue.tplLowest();
    case StatItem::classPassRate:
        return catalogue.tplClassPassRate();
    case StatItem::classSize:
        return catalogue.tplClassSize();
    case StatItem::subjectsPassed:
        return catalogue.tplSubjectsPassed();
    case StatItem::totalCoefficient:
        return catalogue.tplTotalCoef();
    case StatItem::totalPoints:
        return catalogue.tplTotalWeighted();
    case StatItem::daysAbsent:
        return catalogue.tplDaysAbsent();
    case StatItem::daysLate:
        return catalogue.tplDaysLate();
    case StatItem::result:
        return catalogue.tplResult();
    case StatItem::classPassCount:
        return catalogue.tplClassPassCount();
    case StatItem::daysPresent:
        return catalogue.tplDaysPresent();
    case StatItem::incidents:
        return catalogue.tplIncidents();
    case StatItem::termEnds:
        return catalogue.tplTermEnds();
    case StatItem::nextTermBegins:
        return catalogue.tplNextTerm();
    case StatItem::overallGrade:
        return catalogue.tplOverallGrade();
    case StatItem::overallDescriptor:
        return catalogue.tplOverallDescriptor();
    case StatItem::honourRoll:
        return catalogue.tplHonourRoll();
    }
    return {};
}

QString TemplateValues::date(std::optional<QDate> day)
{
    // A null QDate inside the optional counts as no date too. The pattern is fixed, so day and
    // month keep their order in every language.
    return day && day->isValid() ? day->toString(u"dd/MM/yyyy"_s) : QString();
}

QString TemplateValues::local(const l10n::AppLocalizations& catalogue, const LocalText& text)
{
    // A prefix test, so regional names such as "fr_FR" count as French.
    const bool french = catalogue.localeName().startsWith(u"fr"_s);
    const QString& chosen = french ? text.fr : text.en;
    const QString& other = french ? text.en : text.fr;
    // Blanks alone count as missing, but the text itself is returned untrimmed. When both sides
    // are blank, the result is blank too.
    return chosen.trimmed().isEmpty() ? other : chosen;
}

QString TemplateValues::mark(std::optional<double> number)
{
    if (!number)
        return {};
    QString text = fixed(*number, 2);
    // Two decimals are always written, so the point stops this loop before it reaches the zeros of
    // the whole part: "10.00" becomes "10." and then "10", while "12.50" becomes "12.5".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A tiny negative number such as -0.001 can round to a negative zero, whose sign must not be
    // printed.
    return text == u"-0"_s ? u"0"_s : text;
}

QList<std::optional<double>> TemplateValues::sequenceAverages(const ReportCardDocument& card)
{
    QList<std::optional<double>> averages;
    for (qsizetype column = 0; column < card.sequences.size(); ++column) {
        double points = 0;
        double coefficients = 0;
        bool any = false;
        for (const ReportSubjectLine& line : card.lines) {
            // A line with too few marks, or with none in this column, stays out of both sums, so a
            // missing mark does not count as zero. Marks of 12 with coefficient 4 and 15 with
            // coefficient 2 give 78 / 6 = 13.
            if (line.marks.size() <= column || !line.marks[column].mark)
                continue;
            points += *line.marks[column].mark * line.coefficient;
            coefficients += line.coefficient;
            any = true;
        }
        // One entry is added per sequence, even if it is none, so that positions match the
        // columns. The test on the coefficients prevents a division by zero when every marked line
        // weighs nothing.
        averages.append(any && coefficients > 0 ? std::optional<double>(points / coefficients) : std::nullopt);
    }
    return averages;
}

QString TemplateValues::initials(std::optional<QString> name)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    QString result;
    // No name gives an empty text, and extra spaces add nothing. Only white space separates words,
    // so "Jean-Paul Dupont" gives "J.D.".
    for (const QString& word : name.value_or(QString()).split(blanks, Qt::SkipEmptyParts))
        result += word.left(1).toUpper() + u'.';
    return result;
}

} // namespace quillora::reportcards
