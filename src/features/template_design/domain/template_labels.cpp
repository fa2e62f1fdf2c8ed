/*
 * Maps the values of the template vocabulary to catalogue texts and block kinds to icon names, and
 * builds the palette of blocks that an editor can offer. The text lookups keep no state: the
 * caller's catalogue decides the language on each call. The palette is built once and shared, so
 * its group titles are stored as functions that take a catalogue instead of as finished texts.
 */
#include "features/template_design/domain/template_labels.h"

#include "features/reportcards/domain/template_values.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::template_design {

using namespace tpl;
using reportcards::TemplateValues;

// Most kinds have a fixed name; a stat block and a grid row are named from their settings. The
// kind tested by the switch is what allows the cast to the matching block class without a null
// check.
QString TemplateLabels::block(const Catalogue& c, const ReportBlock& block)
{
    switch (block.kind()) {
    case BlockKind::letterhead:
        return c.tbBlockLetterhead();
    case BlockKind::title:
        return c.tbBlockTitle();
    case BlockKind::studentDetails:
        return c.tbBlockStudent();
    case BlockKind::resultsTable:
        return c.tbBlockResults();
    case BlockKind::resultStrip:
        return c.tbBlockStrip();
    case BlockKind::attendanceConduct:
        return c.tbBlockConduct();
    case BlockKind::remarks:
        return c.tbBlockRemarks();
    case BlockKind::decision:
        return c.tbBlockDecision();
    case BlockKind::signatures:
        return c.tbBlockSignatures();
    case BlockKind::freeText:
        return c.tbBlockText();
    case BlockKind::divider:
        return c.tbBlockDivider();
    case BlockKind::stat:
        return TemplateValues::caption(c, block.as<StatBlock>()->settings().item);
    case BlockKind::row:
        // The number counts the row's cells whether or not they hold a block, so a new row of
        // three empty cells already ends in "(3)".
        return c.tbBlockRow() + u" ("_s + QString::number(block.as<RowBlock>()->settings().cells.size()) + u")"_s;
    case BlockKind::statTable:
        return c.tbBlockStatTable();
    case BlockKind::sequenceAverages:
        return c.tbBlockSeqAverages();
    case BlockKind::gradeScale:
        return c.tbBlockGradeScale();
    }
    // Reached only by a value outside the listed kinds. The switch has no default, which lets a
    // compiler warn when a new kind is added without a name; the other switches here are built the
    // same way.
    return {};
}

QString TemplateLabels::icon(const ReportBlock& block)
{
    switch (block.kind()) {
    case BlockKind::letterhead:
        return u"account_balance"_s;
    case BlockKind::title:
        return u"title"_s;
    case BlockKind::studentDetails:
        return u"badge"_s;
    case BlockKind::resultsTable:
        return u"table_chart"_s;
    case BlockKind::resultStrip:
        return u"leaderboard"_s;
    case BlockKind::attendanceConduct:
        return u"event_available"_s;
    case BlockKind::remarks:
        return u"rate_review"_s;
    case BlockKind::decision:
        return u"gavel"_s;
    case BlockKind::signatures:
        return u"draw"_s;
    case BlockKind::freeText:
        return u"notes"_s;
    case BlockKind::divider:
        return u"horizontal_rule"_s;
    case BlockKind::stat:
        return u"calculate"_s;
    case BlockKind::row:
        // Rows of up to two cells share one icon, and rows of three or more share the other.
        return block.as<RowBlock>()->settings().cells.size() < 3 ? u"view_column"_s : u"view_week"_s;
    case BlockKind::statTable:
        return u"list_alt"_s;
    case BlockKind::sequenceAverages:
        return u"timeline"_s;
    case BlockKind::gradeScale:
        return u"grading"_s;
    }
    return {};
}

// The returned reference stays valid for the rest of the program, and callers share the same block
// objects, so a block taken from here is a pattern to copy from and not one to change.
const std::vector<TemplateLabels::Group>& TemplateLabels::groups()
{
    // A static local is initialised on the first call only, and C++ makes that initialisation
    // happen once even when threads call together.
    static const std::vector<Group> palette = [] {
        // Makes a row whose cells are all null pointers, so code that walks a palette row must
        // expect cells without a block.
        const auto rowOf = [](int cells) -> BlockPtr {
            return std::make_shared<const RowBlock>(RowSettings {std::vector<BlockPtr>(std::size_t(cells))});
        };
        std::vector<BlockPtr> values;
        // Walks the enum by index, one stat block per entry in the names table. This needs the
        // StatItem values to run from 0 without gaps, in step with that table; an item added to
        // both then appears in the palette without a change here.
        for (std::size_t i = 0; i < std::size(EnumNames<StatItem>::names); ++i)
            values.push_back(std::make_shared<const StatBlock>(StatSettings {StatItem(i), {}}));
        // The order here is the order of the groups and of the blocks within them. Stat blocks and
        // grid rows are built by hand above because they need settings of their own; the other
        // kinds come from newBlock.
        return std::vector<Group> {
            {[](const Catalogue& c) { return c.tbGroupSections(); },
                {newBlock(BlockKind::letterhead), newBlock(BlockKind::title), newBlock(BlockKind::studentDetails),
                    newBlock(BlockKind::resultsTable), newBlock(BlockKind::resultStrip),
                    newBlock(BlockKind::attendanceConduct), newBlock(BlockKind::remarks), newBlock(BlockKind::decision),
                    newBlock(BlockKind::signatures)}},
            {[](const Catalogue& c) { return c.tbGroupLayout(); },
                {rowOf(2), rowOf(3), rowOf(4), newBlock(BlockKind::freeText), newBlock(BlockKind::divider)}},
            {[](const Catalogue& c) { return c.tbGroupPanels(); },
                {newBlock(BlockKind::statTable), newBlock(BlockKind::sequenceAverages),
                    newBlock(BlockKind::gradeScale)}},
            {[](const Catalogue& c) { return c.tbGroupValues(); }, std::move(values)},
        };
    }();
    return palette;
}

QString TemplateLabels::column(const Catalogue& c, ResultColumn column)
{
    switch (column) {
    case ResultColumn::subject:
        return c.reportCardColSubject();
    case ResultColumn::sequences:
        return c.tbSequenceMarks();
    case ResultColumn::average:
        // Keeps only the text before the first space, so a heading such as "Average /20" would
        // become "Average"; a text without a space is kept whole.
        return c.reportCardColAverage().section(u' ', 0, 0);
    case ResultColumn::coefficient:
        return c.reportCardColCoefficient();
    case ResultColumn::weighted:
        return c.reportCardColWeighted();
    case ResultColumn::rank:
        return c.tplColRank();
    case ResultColumn::classAverage:
        // The class average, lowest, highest, result and term averages use the same messages here
        // as in strip(), so rewording one of them changes both the column and the strip item.
        return c.tplClassAverage();
    case ResultColumn::classMin:
        return c.tplLowest();
    case ResultColumn::classMax:
        return c.tplHighest();
    case ResultColumn::teacher:
        return c.tplColTeacher();
    case ResultColumn::remark:
        return c.tplColRemark();
    case ResultColumn::result:
        return c.tplResult();
    case ResultColumn::percent:
        return c.tplPercentage();
    case ResultColumn::grade:
        return c.tplColGrade();
    case ResultColumn::descriptor:
        return c.tplColDescriptor();
    case ResultColumn::initials:
        return c.tplColInitials();
    case ResultColumn::termAverages:
        return c.tbTermAverages();
    }
    return {};
}

QString TemplateLabels::period(const Catalogue& c, ReportPeriod period)
{
    switch (period) {
    case ReportPeriod::sequence:
        return c.tbPeriodSequence();
    case ReportPeriod::term:
        return c.tbPeriodTerm();
    case ReportPeriod::annual:
        return c.tbPeriodAnnual();
    }
    return {};
}

QString TemplateLabels::signer(const Catalogue& c, Signer signer)
{
    switch (signer) {
    case Signer::parent:
        return c.tplSignParent();
    case Signer::classMaster:
        return c.tplSignClassMaster();
    case Signer::principal:
        return c.tplSignPrincipal();
    case Signer::vicePrincipal:
        return c.tplSignVicePrincipal();
    }
    return {};
}

// The choice has two ways only: a value other than classMaster gets the principal's text, so a
// further author would need a case of its own.
QString TemplateLabels::remark(const Catalogue& c, RemarkBy author)
{
    return author == RemarkBy::classMaster ? c.tplRemarkClassMaster() : c.tplRemarkPrincipal();
}

QString TemplateLabels::conduct(const Catalogue& c, ConductItem item)
{
    switch (item) {
    case ConductItem::daysPresent:
        return c.tplDaysPresent();
    case ConductItem::daysAbsent:
        return c.tplDaysAbsent();
    case ConductItem::daysLate:
        return c.tplDaysLate();
    case ConductItem::incidents:
        return c.tplIncidents();
    case ConductItem::sanctions:
        return c.tplSanctions();
    }
    return {};
}

QString TemplateLabels::strip(const Catalogue& c, StripItem item)
{
    switch (item) {
    case StripItem::generalAverage:
        return c.tplGeneralAverage();
    case StripItem::position:
        return c.tplPosition();
    case StripItem::classAverage:
        return c.tplClassAverage();
    case StripItem::highest:
        return c.tplHighest();
    case StripItem::lowest:
        return c.tplLowest();
    case StripItem::totalCoefficient:
        return c.tplTotalCoef();
    case StripItem::totalWeighted:
        return c.tplTotalWeighted();
    case StripItem::result:
        return c.tplResult();
    case StripItem::termAverages:
        return c.tbTermAverages();
    }
    return {};
}

QString TemplateLabels::studentField(const Catalogue& c, StudentField field)
{
    switch (field) {
    case StudentField::name:
        return c.tplName();
    case StudentField::studentCode:
        return c.tplStudentCode();
    case StudentField::birth:
        return c.tplBirth();
    case StudentField::sex:
        return c.tplSex();
    case StudentField::className:
        return c.tplClass();
    case StudentField::level:
        return c.tplLevel();
    case StudentField::repeater:
        return c.tplRepeater();
    case StudentField::classSize:
        return c.tplClassSize();
    case StudentField::classMaster:
        // Shares its message with the class master's signature label in signer(), so the two read
        // alike.
        return c.tplSignClassMaster();
    case StudentField::guardian:
        return c.tplGuardian();
    }
    return {};
}

// block() takes a stat block's name from the same caption, so a figure is named alike whether it
// is looked up as an item or as a block.
QString TemplateLabels::stat(const Catalogue& c, StatItem item)
{
    return TemplateValues::caption(c, item);
}

} // namespace quillora::template_design
