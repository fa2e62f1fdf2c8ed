#pragma once

#include "quillora_domain/report_template/enum_names.h"
#include "quillora_domain/report_template/local_text.h"
#include "quillora_domain/report_template/ordered_json.h"
#include "quillora_domain/report_template/template_style.h"

#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QJsonObject;

namespace quillora::domain::templates {

// Centred, or the crest on the left with the text beside it.
enum class LetterheadLayout { centre, left };
// The particulars of a pupil a student details block can show.
enum class StudentField { name, studentCode, birth, sex, className, level, repeater, classSize, classMaster, guardian };
enum class PhotoPlacement { none, left, right };
enum class PhotoShape { square, rounded, circle };
// The columns of the subject results table.
enum class ResultColumn {
    subject,
    sequences,
    average,
    coefficient,
    weighted,
    rank,
    classAverage,
    classMin,
    classMax,
    teacher,
    remark,
    result,
    percent,
    grade,
    descriptor,
    initials,
    termAverages
};
enum class GroupBy { none, department };
// How a department group is marked: a subtotal line, a heading line, or both.
enum class GroupStyle { subtotal, heading, both };
// The headline figures of a result strip.
enum class StripItem {
    generalAverage,
    position,
    classAverage,
    highest,
    lowest,
    totalCoefficient,
    totalWeighted,
    result,
    termAverages
};
enum class ConductItem { daysPresent, daysAbsent, daysLate, incidents, sanctions };
enum class RemarkBy { classMaster, principal };
enum class Signer { parent, classMaster, principal, vicePrincipal };
enum class TextAlignment { left, center, right };
// The single figures of a report card that stat blocks and stat tables show.
enum class StatItem {
    generalAverage,
    percentage,
    classPosition,
    classAverage,
    highest,
    lowest,
    classPassRate,
    classSize,
    subjectsPassed,
    totalCoefficient,
    totalPoints,
    daysAbsent,
    daysLate,
    result,
    classPassCount,
    daysPresent,
    incidents,
    termEnds,
    nextTermBegins,
    overallGrade,
    overallDescriptor,
    honourRoll
};

template <> struct EnumNames<LetterheadLayout> {
    static constexpr QStringView names[] = {u"centre", u"left"};
};
template <> struct EnumNames<StudentField> {
    static constexpr QStringView names[] = {u"name", u"studentCode", u"birth", u"sex", u"className", u"level",
        u"repeater", u"classSize", u"classMaster", u"guardian"};
};
template <> struct EnumNames<PhotoPlacement> {
    static constexpr QStringView names[] = {u"none", u"left", u"right"};
};
template <> struct EnumNames<PhotoShape> {
    static constexpr QStringView names[] = {u"square", u"rounded", u"circle"};
};
template <> struct EnumNames<ResultColumn> {
    static constexpr QStringView names[] = {u"subject", u"sequences", u"average", u"coefficient", u"weighted", u"rank",
        u"classAverage", u"classMin", u"classMax", u"teacher", u"remark", u"result", u"percent", u"grade",
        u"descriptor", u"initials", u"termAverages"};
};
template <> struct EnumNames<GroupBy> {
    static constexpr QStringView names[] = {u"none", u"department"};
};
template <> struct EnumNames<GroupStyle> {
    static constexpr QStringView names[] = {u"subtotal", u"heading", u"both"};
};
template <> struct EnumNames<StripItem> {
    static constexpr QStringView names[] = {u"generalAverage", u"position", u"classAverage", u"highest", u"lowest",
        u"totalCoefficient", u"totalWeighted", u"result", u"termAverages"};
};
template <> struct EnumNames<ConductItem> {
    static constexpr QStringView names[] = {u"daysPresent", u"daysAbsent", u"daysLate", u"incidents", u"sanctions"};
};
template <> struct EnumNames<RemarkBy> {
    static constexpr QStringView names[] = {u"classMaster", u"principal"};
};
template <> struct EnumNames<Signer> {
    static constexpr QStringView names[] = {u"parent", u"classMaster", u"principal", u"vicePrincipal"};
};
template <> struct EnumNames<TextAlignment> {
    static constexpr QStringView names[] = {u"left", u"center", u"right"};
};
template <> struct EnumNames<StatItem> {
    static constexpr QStringView names[] = {u"generalAverage", u"percentage", u"classPosition", u"classAverage",
        u"highest", u"lowest", u"classPassRate", u"classSize", u"subjectsPassed", u"totalCoefficient", u"totalPoints",
        u"daysAbsent", u"daysLate", u"result", u"classPassCount", u"daysPresent", u"incidents", u"termEnds",
        u"nextTermBegins", u"overallGrade", u"overallDescriptor", u"honourRoll"};
};

// The sixteen kinds of block, in the order of their type names below.
enum class BlockKind {
    letterhead,
    title,
    studentDetails,
    resultsTable,
    resultStrip,
    attendanceConduct,
    remarks,
    decision,
    signatures,
    freeText,
    divider,
    stat,
    row,
    statTable,
    sequenceAverages,
    gradeScale,
};
template <> struct EnumNames<BlockKind> {
    static constexpr QStringView names[] = {u"letterhead", u"title", u"studentDetails", u"resultsTable", u"resultStrip",
        u"attendanceConduct", u"remarks", u"decision", u"signatures", u"freeText", u"divider", u"stat", u"row",
        u"statTable", u"sequenceAverages", u"gradeScale"};
};

class ReportBlock;
// Blocks are immutable and shared; a changed block is a new one.
using BlockPtr = std::shared_ptr<const ReportBlock>;

// One block of a template's page content: its kind, its style and its kind's settings (below).
class ReportBlock {
public:
    virtual ~ReportBlock() = default;
    ReportBlock(const ReportBlock&) = delete;
    ReportBlock& operator=(const ReportBlock&) = delete;

    BlockKind kind() const { return m_kind; }
    // The stored type name, such as "studentDetails".
    QString type() const { return nameOf(m_kind); }
    const BlockStyle& style() const { return m_style; }

    // The kind's settings, keys in their fixed order.
    virtual OrderedJson settingsJson() const = 0;
    // "type", the settings, then "style" only when it is not the default style.
    OrderedJson toJson() const;
    // A copy with that style; it passes through the JSON form, so its values come back clamped to their ranges.
    BlockPtr withStyle(const BlockStyle& style) const;

    // The block an object describes, or nullptr when its "type" names no kind (exactly, letter case included).
    static BlockPtr fromJson(const QJsonObject& json);

    // The block as its kind's class (LetterheadBlock, ...), or nullptr when it is of another kind.
    template <typename Block> const Block* as() const
    {
        return m_kind == Block::blockKind ? static_cast<const Block*>(this) : nullptr;
    }

protected:
    ReportBlock(BlockKind kind, BlockStyle style)
        : m_kind(kind)
        , m_style(std::move(style))
    {
    }

private:
    BlockKind m_kind;
    BlockStyle m_style;
};

// Blocks are equal when their JSON forms are.
bool sameBlock(const BlockPtr& a, const BlockPtr& b);

struct LetterheadSettings {
    LetterheadLayout layout = LetterheadLayout::centre;
    bool stateHeader = false; // the official header in two languages
    QStringList stateLinesEn = {QStringLiteral("REPUBLIC OF CAMEROON"), QStringLiteral("Peace - Work - Fatherland")};
    QStringList stateLinesFr = {QStringLiteral("RÉPUBLIQUE DU CAMEROUN"), QStringLiteral("Paix - Travail - Patrie")};
    bool showAddress = true;
    bool showMotto = true;
    LocalText extraText; // lines under the school's name
};

struct TitleSettings {
    LocalText text; // empty: the standard title of the card period
    bool showYear = true;
};

struct StudentDetailsSettings {
    std::vector<StudentField> fields
        = {StudentField::name, StudentField::studentCode, StudentField::birth, StudentField::sex,
            StudentField::className, StudentField::classSize, StudentField::repeater, StudentField::classMaster};
    int columns = 2; // 2..3
    PhotoPlacement photo = PhotoPlacement::right;
    bool boxed = true;
    PhotoShape photoShape = PhotoShape::square;
    bool photoFrame = true;
    double photoSize = 1; // factor on the photo's standard size, 0.7..1.6
};

struct ResultsTableSettings {
    std::vector<ResultColumn> columns = {ResultColumn::subject, ResultColumn::sequences, ResultColumn::average,
        ResultColumn::coefficient, ResultColumn::weighted, ResultColumn::rank};
    GroupBy groupBy = GroupBy::none;
    GroupStyle groupStyle = GroupStyle::subtotal;
    bool termBands = true; // kept as stored; nothing is drawn from it
    std::map<ResultColumn, LocalText> captions; // custom headings; only non-empty ones are kept
};

struct ResultStripSettings {
    std::vector<StripItem> items = {StripItem::generalAverage, StripItem::position, StripItem::classAverage,
        StripItem::highest, StripItem::lowest, StripItem::result};
};

struct AttendanceConductSettings {
    std::vector<ConductItem> items
        = {ConductItem::daysAbsent, ConductItem::daysLate, ConductItem::incidents, ConductItem::sanctions};
};

struct RemarksSettings {
    std::vector<RemarkBy> who = {RemarkBy::classMaster, RemarkBy::principal};
    bool signature = false;
};

struct DecisionSettings { };

struct SignaturesSettings {
    std::vector<Signer> who = {Signer::parent, Signer::classMaster, Signer::principal};
    bool stamp = true;
};

struct FreeTextSettings {
    LocalText text;
    bool small = true; // at 0.8 of the page font size
    TextAlignment align = TextAlignment::left;
    bool emphasis = false; // bold, underlined, in the accent colour
};

struct DividerSettings {
    double space = 6; // points above and below the rule, 0..24
};

struct StatSettings {
    StatItem item = StatItem::generalAverage;
    LocalText label; // empty: the figure's standard caption
};

struct RowSettings {
    // Two to four cells side by side, left to right; nullptr is an empty cell, and no cell holds a row.
    std::vector<BlockPtr> cells = {nullptr, nullptr};
};

struct StatTableSettings {
    LocalText title; // empty: no heading
    std::vector<StatItem> items = {StatItem::generalAverage, StatItem::classPosition, StatItem::classAverage};
};

struct SequenceAveragesSettings {
    LocalText label; // empty: the standard heading
};

struct GradeScaleSettings {
    bool descriptors = true;
};

OrderedJson settingsJson(const LetterheadSettings& settings);
OrderedJson settingsJson(const TitleSettings& settings);
OrderedJson settingsJson(const StudentDetailsSettings& settings);
OrderedJson settingsJson(const ResultsTableSettings& settings);
OrderedJson settingsJson(const ResultStripSettings& settings);
OrderedJson settingsJson(const AttendanceConductSettings& settings);
OrderedJson settingsJson(const RemarksSettings& settings);
OrderedJson settingsJson(const DecisionSettings& settings);
OrderedJson settingsJson(const SignaturesSettings& settings);
OrderedJson settingsJson(const FreeTextSettings& settings);
OrderedJson settingsJson(const DividerSettings& settings);
OrderedJson settingsJson(const StatSettings& settings);
OrderedJson settingsJson(const RowSettings& settings);
OrderedJson settingsJson(const StatTableSettings& settings);
OrderedJson settingsJson(const SequenceAveragesSettings& settings);
OrderedJson settingsJson(const GradeScaleSettings& settings);

// A block of one kind: its settings and its style. Settings are stored as given (no range applied).
template <BlockKind Kind, typename Settings> class BlockOf final : public ReportBlock {
public:
    static constexpr BlockKind blockKind = Kind;
    using SettingsType = Settings;

    explicit BlockOf(Settings settings = {}, BlockStyle style = {})
        : ReportBlock(Kind, std::move(style))
        , m_settings(std::move(settings))
    {
    }

    const Settings& settings() const { return m_settings; }
    // A copy with other settings and the same style.
    std::shared_ptr<const BlockOf> withSettings(Settings settings) const
    {
        return std::make_shared<const BlockOf>(std::move(settings), style());
    }
    OrderedJson settingsJson() const override { return templates::settingsJson(m_settings); }

private:
    Settings m_settings;
};

using LetterheadBlock = BlockOf<BlockKind::letterhead, LetterheadSettings>;
using TitleBlock = BlockOf<BlockKind::title, TitleSettings>;
using StudentDetailsBlock = BlockOf<BlockKind::studentDetails, StudentDetailsSettings>;
using ResultsTableBlock = BlockOf<BlockKind::resultsTable, ResultsTableSettings>;
using ResultStripBlock = BlockOf<BlockKind::resultStrip, ResultStripSettings>;
using AttendanceConductBlock = BlockOf<BlockKind::attendanceConduct, AttendanceConductSettings>;
using RemarksBlock = BlockOf<BlockKind::remarks, RemarksSettings>;
using DecisionBlock = BlockOf<BlockKind::decision, DecisionSettings>;
using SignaturesBlock = BlockOf<BlockKind::signatures, SignaturesSettings>;
using FreeTextBlock = BlockOf<BlockKind::freeText, FreeTextSettings>;
using DividerBlock = BlockOf<BlockKind::divider, DividerSettings>;
using StatBlock = BlockOf<BlockKind::stat, StatSettings>;
using RowBlock = BlockOf<BlockKind::row, RowSettings>;
using StatTableBlock = BlockOf<BlockKind::statTable, StatTableSettings>;
using SequenceAveragesBlock = BlockOf<BlockKind::sequenceAverages, SequenceAveragesSettings>;
using GradeScaleBlock = BlockOf<BlockKind::gradeScale, GradeScaleSettings>;

// A new block of that kind with every setting at its default and the default style, as the palette makes it.
BlockPtr newBlock(BlockKind kind);
// A copy of the row with cell `index` (0-based, within its cells) replaced; nullptr, and a row, clear it.
std::shared_ptr<const RowBlock> withCell(const RowBlock& row, qsizetype index, BlockPtr cell);

} // namespace quillora::domain::templates
