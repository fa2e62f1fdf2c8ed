/*
 * Builds ten report card templates in code and hands them out by id. Small helpers fill settings
 * structs and wrap them in blocks. One function per template passes make an ordered list of those
 * blocks, a look and, for some, its own grade bands. The results sit in two static lists, built on
 * first use, which byId searches in turn. Callers receive const references into those lists, so a
 * lookup neither rebuilds nor copies a template.
 */
#include "quillora_domain/report_template/builtin_templates.h"

#include "quillora_domain/report_template/report_block.h"

using namespace Qt::StringLiterals;

namespace quillora::domain::templates {

namespace {

using F = StudentField;
using C = ResultColumn;
using S = StatItem;

// Kept apart because several templates close with this same line.
const LocalText noErasures {
    u"Report card issued without erasures or overwriting."_s, u"Bulletin délivré sans rature ni surcharge."_s};

// With no argument the block gets its settings type's own defaults, which is how
// block<RemarksBlock>() works. The block is created const, so its settings are fixed here and must
// be complete before the call.
template <typename Block> BlockPtr block(typename Block::SettingsType settings = {})
{
    return std::make_shared<const Block>(std::move(settings));
}

BlockPtr letterhead(bool stateHeader, LetterheadLayout layout = LetterheadLayout::centre)
{
    LetterheadSettings s;
    s.stateHeader = stateHeader;
    s.layout = layout;
    return block<LetterheadBlock>(s);
}

BlockPtr title(bool showYear = true)
{
    TitleSettings s;
    s.showYear = showYear;
    return block<TitleBlock>(s);
}

// Replaces only the list of fields. It returns the settings rather than a block so that a template
// can still change the box, photo or columns before studentDetails wraps them.
StudentDetailsSettings details(std::vector<F> fields)
{
    StudentDetailsSettings s;
    s.fields = std::move(fields);
    return s;
}

BlockPtr studentDetails(StudentDetailsSettings s = {})
{
    return block<StudentDetailsBlock>(std::move(s));
}

// An empty column list means "keep the default columns", not a table without columns; most
// templates pass {} for that reason. Captions are keyed by column, so a template names just the
// headings it wants to change, such as C::average shown as "Annual".
BlockPtr resultsTable(std::vector<C> columns, GroupBy groupBy, std::map<C, LocalText> captions = {},
    GroupStyle groupStyle = GroupStyle::subtotal)
{
    ResultsTableSettings s;
    if (!columns.empty())
        s.columns = std::move(columns);
    s.groupBy = groupBy;
    s.groupStyle = groupStyle;
    s.captions = std::move(captions);
    return block<ResultsTableBlock>(std::move(s));
}

BlockPtr statTable(LocalText heading, std::vector<S> items)
{
    return block<StatTableBlock>({std::move(heading), std::move(items)});
}

// The second setting is left empty; the item alone is chosen here.
BlockPtr stat(S item)
{
    return block<StatBlock>({item, {}});
}

BlockPtr row(std::vector<BlockPtr> cells)
{
    return block<RowBlock>({std::move(cells)});
}

// The values fill the settings by position, so their order must follow the settings struct. By
// default the line is small, left-aligned and without emphasis, as the closing noErasures lines
// use it.
BlockPtr freeText(LocalText text, bool small = true, TextAlignment align = TextAlignment::left, bool emphasis = false)
{
    return block<FreeTextBlock>({std::move(text), small, align, emphasis});
}

// The default signers are read from a fresh SignaturesSettings, so a change to that default
// reaches the templates that name no signers.
BlockPtr signatures(std::vector<Signer> who = SignaturesSettings().who)
{
    return block<SignaturesBlock>({std::move(who), true});
}

// Templates fill this by position, so the order of the members matters: inserting one in the
// middle would shift the values in the lists below. Trailing members may be left out: {} is the
// whole default look, and {u"#7A1F1F"_s} changes the accent alone.
struct Look {
    QString accent = u"#1F4E79"_s;
    bool zebra = true;
    QString zebraColor = u"#F4F5F7"_s;
    PageBorder border = PageBorder::none;
    TemplateFont font = TemplateFont::sans;
    HeaderFill headerFill = HeaderFill::tint;
    bool watermark = false;
};

// Copies each member of the look into the template's style, so a member added to Look has no
// effect until it is copied here too. The literals go through fromUtf8 because names such as
// "Primaire à panneaux" hold accented letters. A template that passes no bands gets
// defaultGradeBands().
ReportTemplate make(const char* id, const char* en, const char* fr, ReportPeriod period, const Look& look,
    std::vector<BlockPtr> blocks, std::vector<GradeBand> grades = defaultGradeBands())
{
    ReportTemplate t;
    t.id = QString::fromUtf8(id);
    t.name = {QString::fromUtf8(en), QString::fromUtf8(fr)};
    t.period = period;
    t.style.accent = look.accent;
    t.style.zebra = look.zebra;
    t.style.zebraColor = look.zebraColor;
    t.style.pageBorder = look.border;
    t.style.font = look.font;
    t.style.headerFill = look.headerFill;
    t.style.watermark = look.watermark;
    t.blocks = std::move(blocks);
    t.grades = std::move(grades);
    return t;
}

// The texts may be left out, giving a band with a grade and empty descriptions. The scales below
// list their bands from the highest minimum down, and each ends with a band at 0.
GradeBand band(double min, const char* grade, const char* en = "", const char* fr = "")
{
    return {min, QString::fromUtf8(grade), {QString::fromUtf8(en), QString::fromUtf8(fr)}};
}

// Shared by both annual templates, which show sequences and term averages beside the yearly
// average; each of them relabels C::average as "Annual".
const std::vector<C> annualColumns
    = {C::subject, C::sequences, C::termAverages, C::average, C::coefficient, C::weighted, C::rank};

// Everything here is a default: look, columns, student fields, signers and grade bands. byId
// returns this template for an unknown id, so it has to remain the first in gallery().
ReportTemplate standard()
{
    return make("builtin:standard", "Standard", "Standard", ReportPeriod::term, {},
        {letterhead(false), title(), studentDetails(), resultsTable({}, GroupBy::none), block<ResultStripBlock>(),
            block<AttendanceConductBlock>(), block<RemarksBlock>(), signatures()});
}

ReportTemplate classicAnnual()
{
    StudentDetailsSettings d
        = details({F::name, F::studentCode, F::birth, F::sex, F::className, F::repeater, F::classMaster});
    // Set on the settings before they are wrapped, since the finished block is const.
    d.boxed = false;
    // The look stops after the font, so the header fill and watermark keep the defaults of Look.
    // The row puts three small tables side by side: discipline, work and results. The last
    // argument replaces the default grade scale with four bands.
    return make("builtin:classic-annual", "Classic annual", "Annuel classique", ReportPeriod::annual,
        {u"#333333"_s, false, u"#F4F5F7"_s, PageBorder::single, TemplateFont::serif},
        {letterhead(true), title(), studentDetails(d),
            resultsTable(annualColumns, GroupBy::department,
                {{C::average, {u"Annual"_s, u"Annuel"_s}}, {C::weighted, {u"N x C"_s, u"N x C"_s}}}),
            block<SequenceAveragesBlock>(),
            row({statTable({u"Discipline"_s, u"Discipline"_s}, {S::daysAbsent, S::daysLate, S::incidents}),
                statTable({u"Work"_s, u"Travail"_s}, {S::overallDescriptor, S::honourRoll}),
                statTable({u"Results"_s, u"Résultats"_s}, {S::generalAverage, S::classPosition, S::classPassRate})}),
            block<DecisionBlock>(), signatures()},
        {band(80, "EX", "Expert", "Expert"), band(60, "CA", "Competence acquired", "Compétence acquise"),
            band(50, "ECA", "Being acquired", "En cours d'acquisition"), band(0, "NA", "Not acquired", "Non acquis")});
}

// Uses the default columns but renames two of them, and is the one template to ask for
// GroupStyle::both. The watermark is the last member of Look, so the values before it have to be
// spelled out to switch it on. The first table in the row has an empty heading, and the principal
// is the single signer.
ReportTemplate technicalCollege()
{
    StudentDetailsSettings d = details({F::name, F::className, F::birth, F::classSize, F::repeater, F::guardian});
    d.boxed = false;
    return make("builtin:technical-college", "Technical college", "Lycée technique", ReportPeriod::term,
        {u"#1F4E79"_s, false, u"#F4F5F7"_s, PageBorder::none, TemplateFont::serif, HeaderFill::tint, true},
        {letterhead(true), title(), studentDetails(d),
            resultsTable({}, GroupBy::department,
                {{C::weighted, {u"Total"_s, u"Total"_s}}, {C::rank, {u"Pos."_s, u"Rang"_s}}}, GroupStyle::both),
            row({statTable({}, {S::generalAverage, S::result, S::classPosition, S::classAverage, S::subjectsPassed}),
                block<SequenceAveragesBlock>()}),
            statTable(
                {u"Disciplinary record"_s, u"Dossier disciplinaire"_s}, {S::daysAbsent, S::daysLate, S::incidents}),
            block<DecisionBlock>(), signatures({Signer::principal})});
}

// Places four small tables in one row, for the pupil, the class, work and conduct, under a solid
// header fill. The student details leave out the photo, and the scale has three bands.
ReportTemplate primaryPanels()
{
    StudentDetailsSettings d = details({F::name, F::studentCode, F::birth, F::className, F::classMaster, F::classSize});
    d.photo = PhotoPlacement::none;
    return make("builtin:primary-panels", "Primary with panels", "Primaire à panneaux", ReportPeriod::term,
        {u"#2E75B6"_s, true, u"#EAF2FB"_s, PageBorder::none, TemplateFont::sans, HeaderFill::solid},
        {letterhead(true), title(), studentDetails(d), resultsTable({}, GroupBy::department),
            row({statTable({u"Student's result"_s, u"Résultat de l'élève"_s},
                     {S::generalAverage, S::classPosition, S::overallDescriptor}),
                statTable({u"Class profile"_s, u"Profil de la classe"_s},
                    {S::classPassCount, S::classAverage, S::classPassRate, S::highest, S::lowest}),
                statTable({u"Work"_s, u"Travail de l'élève"_s}, {S::honourRoll, S::subjectsPassed}),
                statTable({u"Conduct"_s, u"Conduite de l'élève"_s}, {S::daysAbsent, S::daysLate, S::incidents})}),
            signatures(), freeText(noErasures)},
        {band(85, "EX", "Expert", "Expert"), band(60, "A", "Acquired", "Acquis"),
            band(0, "ECA", "Being acquired", "En cours d'acquisition")});
}

// Departs from the usual order: the student details come before the title, and the title omits the
// year. There is no signatures block; the card closes instead with a centred, emphasised line
// about the school stamp, at normal rather than small size.
ReportTemplate borderedGrades()
{
    StudentDetailsSettings d = details({F::name, F::studentCode, F::className, F::sex});
    d.photo = PhotoPlacement::left;
    d.photoShape = PhotoShape::rounded;
    // The remarks block needs its second setting changed, and settings are filled by position, so
    // the default list of RemarksSettings is passed again in first place.
    return make("builtin:bordered-grades", "Bordered with grades", "Encadré avec grades", ReportPeriod::term,
        {u"#7A1F1F"_s, true, u"#FFF4D6"_s, PageBorder::ornate, TemplateFont::sans, HeaderFill::tint, true},
        {letterhead(false, LetterheadLayout::left), studentDetails(d), title(false), resultsTable({}, GroupBy::none),
            row({stat(S::totalPoints), stat(S::generalAverage)}), block<RemarksBlock>({RemarksSettings().who, true}),
            row({stat(S::nextTermBegins), stat(S::termEnds)}), block<GradeScaleBlock>(),
            freeText({u"This report is invalid without a valid school stamp."_s,
                         u"Ce bulletin n'est pas valable sans le cachet de l'école."_s},
                false, TextAlignment::center, true)},
        {band(80, "A", "Exceptional", "Exceptionnel"), band(70, "B", "Outstanding", "Remarquable"),
            band(50, "C", "Satisfactory", "Satisfaisant"), band(40, "D", "Basic", "Élémentaire"),
            band(0, "E", "Elementary", "Insuffisant")});
}

// Its bands carry letters without descriptions, and the grade scale block is given false where
// borderedGrades leaves the default. Like borderedGrades it has no signatures block; it ends with
// the decision.
ReportTemplate competencyGrades()
{
    StudentDetailsSettings d = details({F::name, F::sex, F::studentCode, F::className, F::level, F::classSize});
    d.columns = 3;
    d.boxed = false;
    return make("builtin:competency-grades", "Competency with grades", "Compétences avec grades", ReportPeriod::term,
        {u"#2B2E83"_s, true, u"#F4F5F7"_s, PageBorder::double_, TemplateFont::serif},
        {letterhead(false, LetterheadLayout::left), title(), studentDetails(d), resultsTable({}, GroupBy::none),
            row({stat(S::generalAverage), stat(S::overallGrade), stat(S::classPosition)}),
            block<GradeScaleBlock>({false}), block<RemarksBlock>(), row({stat(S::termEnds), stat(S::nextTermBegins)}),
            block<DecisionBlock>()},
        {band(75, "A"), band(65, "B"), band(50, "C"), band(35, "D"), band(0, "E")});
}

// Starts from default settings instead of details(), so the default field list is kept and only
// the number of columns changes. Both Cameroon secondary templates use it, which keeps their
// student details alike.
StudentDetailsSettings threeColumns()
{
    StudentDetailsSettings d;
    d.columns = 3;
    return d;
}

// Takes the default look and grade bands; what sets it apart from the standard template is the
// state header, grouping by department, the three-column details and the added decision and
// closing line.
ReportTemplate cmSecondaryTerm()
{
    return make("builtin:cm-secondary-term", "Cameroon secondary (term)", "Secondaire Cameroun (trimestre)",
        ReportPeriod::term, {},
        {letterhead(true), title(), studentDetails(threeColumns()), resultsTable({}, GroupBy::department),
            block<ResultStripBlock>(), block<AttendanceConductBlock>(), block<RemarksBlock>(), block<DecisionBlock>(),
            signatures(), freeText(noErasures)});
}

// The annual counterpart of cmSecondaryTerm: it swaps in the annual columns and names the strip's
// items itself, so that the term averages come first, ahead of the general average. It has no
// closing line about erasures.
ReportTemplate cmSecondaryAnnual()
{
    return make("builtin:cm-secondary-annual", "Cameroon secondary (annual)", "Secondaire Cameroun (annuel)",
        ReportPeriod::annual, {},
        {letterhead(true), title(), studentDetails(threeColumns()),
            resultsTable(annualColumns, GroupBy::department, {{C::average, {u"Annual"_s, u"Annuel"_s}}}),
            block<ResultStripBlock>({{StripItem::termAverages, StripItem::generalAverage, StripItem::position,
                StripItem::classAverage, StripItem::result}}),
            block<AttendanceConductBlock>(), block<RemarksBlock>(), block<DecisionBlock>(), signatures()});
}

// Lists its own student fields without a photo, and has neither a remarks nor a decision block.
ReportTemplate cmPrimary()
{
    StudentDetailsSettings d = details({F::name, F::studentCode, F::birth, F::className, F::classSize, F::classMaster});
    d.photo = PhotoPlacement::none;
    return make("builtin:cm-primary", "Cameroon primary", "Primaire Cameroun", ReportPeriod::term, {},
        {letterhead(true), title(), studentDetails(d), resultsTable({}, GroupBy::department), block<ResultStripBlock>(),
            block<AttendanceConductBlock>(), signatures(), freeText(noErasures)});
}

// Changes just the accent colour of the default look. The strip is cut to three items, and two
// people sign: the class master and the principal.
ReportTemplate competency()
{
    StudentDetailsSettings d;
    d.photo = PhotoPlacement::left;
    return make("builtin:competency", "Competency based", "Par compétences", ReportPeriod::term, {u"#7A1F1F"_s},
        {letterhead(false, LetterheadLayout::left), title(), studentDetails(d), resultsTable({}, GroupBy::none),
            block<ResultStripBlock>({{StripItem::generalAverage, StripItem::position, StripItem::classAverage}}),
            block<RemarksBlock>(), signatures({Signer::classMaster, Signer::principal})});
}

} // namespace

// A function-local static is built once, on the first call, and lives until the program ends, so
// references into it may be kept. The order is the one schools see, and the first entry doubles as
// the fallback of byId.
const std::vector<ReportTemplate>& BuiltinTemplates::gallery()
{
    static const std::vector<ReportTemplate> templates
        = {standard(), classicAnnual(), technicalCollege(), primaryPanels(), borderedGrades(), competencyGrades()};
    return templates;
}

const std::vector<ReportTemplate>& BuiltinTemplates::further()
{
    static const std::vector<ReportTemplate> templates
        = {cmSecondaryTerm(), cmSecondaryAnnual(), cmPrimary(), competency()};
    return templates;
}

// The result refers to an entry of one of the static lists, so it stays valid after the call. The
// comparison is exact, letter case included.
const ReportTemplate& BuiltinTemplates::byId(const QString& id)
{
    // The loop goes over pointers to the lists, which avoids copying twenty or so blocks' worth of
    // templates for each lookup.
    for (const auto* list : {&gallery(), &further()}) {
        for (const ReportTemplate& t : *list) {
            if (t.id == id)
                return t;
        }
    }
    // An id that matches nothing still gives a usable template, so a caller cannot tell from the
    // result alone that the id was unknown; comparing the returned id with the requested one shows
    // it.
    return gallery().front();
}

const ReportTemplate& BuiltinTemplates::blank()
{
    static const ReportTemplate blank;
    return blank;
}

// The prefix "builtin:" is 8 characters long, so a size above 8 requires at least one more:
// "builtin:" alone gives false. Only the form is checked: "builtin:x" gives true although byId
// would answer it with the standard template.
bool BuiltinTemplates::isBuiltinId(QStringView id)
{
    return id.startsWith(u"builtin:") && id.size() > 8;
}

} // namespace quillora::domain::templates
