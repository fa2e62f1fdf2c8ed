/*
 * Converts report blocks between stored JSON and immutable typed objects, and edits and compares
 * them largely through that same JSON form. Reading enters at ReportBlock::fromJson, which picks
 * the kind from "type", fills its settings with the kind's defaults as fallbacks and hands them
 * with the style to make. Writing starts at ReportBlock::toJson, whose virtual settingsJson call
 * reaches the overload for the block's settings struct. Rows pass through both paths again for
 * their cells. A setting needs its key in both reader and writer, or withStyle drops it and
 * sameBlock ignores it.
 */
#include "quillora_domain/report_template/report_block.h"

#include "quillora_domain/report_template/json_reading.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::domain::templates {

namespace {

// The largest divider space the editor offers.
constexpr json::Range dividerSpace {0, 24};

// Starts the chains of set calls below. Since set returns a reference, the finished chain is
// copied into the return value before the temporary object ends.
OrderedJson object()
{
    return OrderedJson::object();
}

// The values are matched to the members of LetterheadSettings by position. Swapping two neighbours
// of one type, such as showAddress and showMotto, would still compile but exchange their meaning.
LetterheadSettings readLetterhead(const QJsonObject& json)
{
    const LetterheadSettings d;
    return {json::enumeration(json.value(u"layout"), d.layout),
        json::boolean(json.value(u"stateHeader"), d.stateHeader),
        json::texts(json.value(u"stateLinesEn"), d.stateLinesEn),
        json::texts(json.value(u"stateLinesFr"), d.stateLinesFr),
        json::boolean(json.value(u"showAddress"), d.showAddress), json::boolean(json.value(u"showMotto"), d.showMotto),
        json::localText(json.value(u"extraText"))};
}

TitleSettings readTitle(const QJsonObject& json)
{
    return {json::localText(json.value(u"text")), json::boolean(json.value(u"showYear"), TitleSettings().showYear)};
}

// The column count is truncated and clamped while still a double, so a huge stored number cannot
// overflow the conversion to int: 2.9 gives 2 and 7 gives 3.
StudentDetailsSettings readStudentDetails(const QJsonObject& json)
{
    const StudentDetailsSettings d;
    StudentDetailsSettings s;
    s.fields = json::enumerations(json.value(u"fields"), d.fields);
    // A whole number of columns: the fraction is dropped before the range applies.
    s.columns = int(std::clamp(std::trunc(json::number(json.value(u"columns"), d.columns)), 2.0, 3.0));
    s.photo = json::enumeration(json.value(u"photo"), d.photo);
    s.boxed = json::boolean(json.value(u"boxed"), d.boxed);
    s.photoShape = json::enumeration(json.value(u"photoShape"), d.photoShape);
    s.photoFrame = json::boolean(json.value(u"photoFrame"), d.photoFrame);
    s.photoSize = json::number(json.value(u"photoSize"), d.photoSize, {0.7, 1.6});
    return s;
}

ResultsTableSettings readResultsTable(const QJsonObject& json)
{
    const ResultsTableSettings d;
    ResultsTableSettings s;
    s.columns = json::enumerations(json.value(u"columns"), d.columns);
    s.groupBy = json::enumeration(json.value(u"groupBy"), d.groupBy);
    s.groupStyle = json::enumeration(json.value(u"groupStyle"), d.groupStyle);
    s.termBands = json::boolean(json.value(u"termBands"), d.termBands);
    // A missing value, or one that is not an object, becomes an empty object here, so the loop
    // adds no captions.
    const QJsonObject captions = json.value(u"captions").toObject();
    for (auto it = captions.begin(); it != captions.end(); ++it) {
        // Keys that name no column are dropped, and so are empty captions, which settingsJson
        // leaves out as well.
        const auto column = enumFromName<ResultColumn>(it.key());
        const LocalText caption = json::localText(it.value());
        if (column && !caption.isEmpty())
            s.captions[*column] = caption;
    }
    return s;
}

StatSettings readStat(const QJsonObject& json)
{
    return {json::enumeration(json.value(u"item"), StatSettings().item), json::localText(json.value(u"label"))};
}

// Yields two to four cells whatever the array holds. An unusable element keeps its place as an
// empty cell, so the cells to its right do not shift: a stat, the number 5 and a title give stat,
// empty, title.
RowSettings readRow(const QJsonObject& json)
{
    RowSettings s;
    // A new RowSettings already has two empty cells; left in, they would come before the cells
    // read here.
    s.cells.clear();
    for (const QJsonValue& element : json.value(u"cells").toArray()) {
        if (s.cells.size() == 4)
            break;
        // The type is checked before calling fromJson, so a nested row becomes an empty cell and
        // the recursion ends one level down. A cell of unknown type is empty too, because fromJson
        // returns nullptr for it.
        const QJsonObject cell = element.toObject();
        s.cells.push_back(
            element.isObject() && cell.value(u"type") != u"row"_s ? ReportBlock::fromJson(cell) : nullptr);
    }
    // A missing or short array is filled up to the minimum of two, so one stored cell gives that
    // cell and an empty one.
    while (s.cells.size() < 2)
        s.cells.push_back(nullptr);
    return s;
}

// Reads the style in one place for every kind. Block cannot be deduced from its nested
// SettingsType, so callers name it, and they may pass the settings as a braced list.
template <typename Block> BlockPtr make(typename Block::SettingsType settings, const QJsonObject& json)
{
    return std::make_shared<const Block>(std::move(settings), BlockStyle::fromJson(json.value(u"style")));
}

} // namespace

// Here and in the overloads below, the order of the set calls is the order of the stored keys,
// because set appends a new key at the end.
OrderedJson settingsJson(const LetterheadSettings& s)
{
    return object()
        .set(u"layout"_s, json::name(s.layout))
        .set(u"stateHeader"_s, OrderedJson::boolean(s.stateHeader))
        .set(u"stateLinesEn"_s, json::strings(s.stateLinesEn))
        .set(u"stateLinesFr"_s, json::strings(s.stateLinesFr))
        .set(u"showAddress"_s, OrderedJson::boolean(s.showAddress))
        .set(u"showMotto"_s, OrderedJson::boolean(s.showMotto))
        .set(u"extraText"_s, s.extraText.toJson());
}

OrderedJson settingsJson(const TitleSettings& s)
{
    return object().set(u"text"_s, s.text.toJson()).set(u"showYear"_s, OrderedJson::boolean(s.showYear));
}

OrderedJson settingsJson(const StudentDetailsSettings& s)
{
    OrderedJson json = object()
                           .set(u"fields"_s, json::names(s.fields))
                           .set(u"columns"_s, OrderedJson::integer(s.columns))
                           .set(u"photo"_s, json::name(s.photo))
                           .set(u"boxed"_s, OrderedJson::boolean(s.boxed))
                           .set(u"photoShape"_s, json::name(s.photoShape))
                           .set(u"photoFrame"_s, OrderedJson::boolean(s.photoFrame));
    // Size 1 is left out and comes back through the reader's fallback, while 1.2 is written. The
    // literal must match the default in StudentDetailsSettings, otherwise a block of size 1 would
    // be read back with another size.
    if (s.photoSize != 1)
        json.set(u"photoSize"_s, OrderedJson::real(s.photoSize));
    return json;
}

OrderedJson settingsJson(const ResultsTableSettings& s)
{
    // The map is walked in the order of the ResultColumn values, which fixes the key order.
    // Settings built in code may hold empty captions, so they are skipped here too; with none
    // left, an empty object is still written.
    OrderedJson captions = object();
    for (const auto& [column, caption] : s.captions) {
        if (!caption.isEmpty())
            captions.set(nameOf(column), caption.toJson());
    }
    return object()
        .set(u"columns"_s, json::names(s.columns))
        .set(u"groupBy"_s, json::name(s.groupBy))
        .set(u"groupStyle"_s, json::name(s.groupStyle))
        .set(u"termBands"_s, OrderedJson::boolean(s.termBands))
        .set(u"captions"_s, captions);
}

OrderedJson settingsJson(const ResultStripSettings& s)
{
    return object().set(u"items"_s, json::names(s.items));
}

OrderedJson settingsJson(const AttendanceConductSettings& s)
{
    return object().set(u"items"_s, json::names(s.items));
}

OrderedJson settingsJson(const RemarksSettings& s)
{
    return object().set(u"who"_s, json::names(s.who)).set(u"signature"_s, OrderedJson::boolean(s.signature));
}

OrderedJson settingsJson(const DecisionSettings&)
{
    return object();
}

OrderedJson settingsJson(const SignaturesSettings& s)
{
    return object().set(u"who"_s, json::names(s.who)).set(u"stamp"_s, OrderedJson::boolean(s.stamp));
}

OrderedJson settingsJson(const FreeTextSettings& s)
{
    return object()
        .set(u"text"_s, s.text.toJson())
        .set(u"small"_s, OrderedJson::boolean(s.small))
        .set(u"align"_s, json::name(s.align))
        .set(u"emphasis"_s, OrderedJson::boolean(s.emphasis));
}

// The value is written as it stands; the range 0 to 24 applies only when it is read back.
OrderedJson settingsJson(const DividerSettings& s)
{
    return object().set(u"space"_s, OrderedJson::real(s.space));
}

OrderedJson settingsJson(const StatSettings& s)
{
    return object().set(u"item"_s, json::name(s.item)).set(u"label"_s, s.label.toJson());
}

// An empty cell is written as null rather than left out, so the others keep their positions when
// readRow turns it back into nullptr.
OrderedJson settingsJson(const RowSettings& s)
{
    OrderedJson cells = OrderedJson::array();
    for (const BlockPtr& cell : s.cells)
        cells.append(cell ? cell->toJson() : OrderedJson());
    return object().set(u"cells"_s, cells);
}

OrderedJson settingsJson(const StatTableSettings& s)
{
    return object().set(u"title"_s, s.title.toJson()).set(u"items"_s, json::names(s.items));
}

OrderedJson settingsJson(const SequenceAveragesSettings& s)
{
    return object().set(u"label"_s, s.label.toJson());
}

OrderedJson settingsJson(const GradeScaleSettings& s)
{
    return object().set(u"descriptors"_s, OrderedJson::boolean(s.descriptors));
}

// Settings sit at the top level beside "type" and "style", so no setting may use either name: set
// would replace the value already there.
OrderedJson ReportBlock::toJson() const
{
    OrderedJson json = object().set(u"type"_s, OrderedJson::string(type()));
    // Kept in a local because members() returns a reference; looping over a temporary's members
    // could leave that reference dangling.
    const OrderedJson settings = settingsJson();
    for (const auto& [key, value] : settings.members())
        json.set(key, value);
    if (!m_style.isDefault())
        json.set(u"style"_s, m_style.toJson());
    return json;
}

// Replaces or adds "style" in the JSON and builds a new block from it, leaving this one untouched.
// The settings take the same trip, so a divider built with space 40 comes back with 24.
BlockPtr ReportBlock::withStyle(const BlockStyle& style) const
{
    OrderedJson json = toJson();
    json.set(u"style"_s, style.toJson());
    BlockPtr block = fromJson(json.toQJson().toObject());
    return block ? block : fromJson(toJson().toQJson().toObject());
}

// Only an unusable "type" makes this fail. Settings are looked up one by one with a fallback, so
// an object holding nothing but its type still gives a block.
BlockPtr ReportBlock::fromJson(const QJsonObject& json)
{
    const QJsonValue type = json.value(u"type");
    const auto kind = type.isString() ? enumFromName<BlockKind>(type.toString()) : std::nullopt;
    if (!kind)
        return nullptr;
    // There is no default case, so a compiler that checks enum switches can report a kind without
    // one; the return below covers a value that matches no case.
    switch (*kind) {
    case BlockKind::letterhead:
        return make<LetterheadBlock>(readLetterhead(json), json);
    case BlockKind::title:
        return make<TitleBlock>(readTitle(json), json);
    case BlockKind::studentDetails:
        return make<StudentDetailsBlock>(readStudentDetails(json), json);
    case BlockKind::resultsTable:
        return make<ResultsTableBlock>(readResultsTable(json), json);
    case BlockKind::resultStrip:
        return make<ResultStripBlock>({json::enumerations(json.value(u"items"), ResultStripSettings().items)}, json);
    case BlockKind::attendanceConduct:
        return make<AttendanceConductBlock>(
            {json::enumerations(json.value(u"items"), AttendanceConductSettings().items)}, json);
    case BlockKind::remarks:
        return make<RemarksBlock>({json::enumerations(json.value(u"who"), RemarksSettings().who),
                                      json::boolean(json.value(u"signature"), RemarksSettings().signature)},
            json);
    case BlockKind::decision:
        return make<DecisionBlock>({}, json);
    case BlockKind::signatures:
        return make<SignaturesBlock>({json::enumerations(json.value(u"who"), SignaturesSettings().who),
                                         json::boolean(json.value(u"stamp"), SignaturesSettings().stamp)},
            json);
    case BlockKind::freeText: {
        const FreeTextSettings d;
        return make<FreeTextBlock>(
            {json::localText(json.value(u"text")), json::boolean(json.value(u"small"), d.small),
                json::enumeration(json.value(u"align"), d.align), json::boolean(json.value(u"emphasis"), d.emphasis)},
            json);
    }
    case BlockKind::divider:
        return make<DividerBlock>({json::number(json.value(u"space"), DividerSettings().space, dividerSpace)}, json);
    case BlockKind::stat:
        return make<StatBlock>(readStat(json), json);
    case BlockKind::row:
        return make<RowBlock>(readRow(json), json);
    case BlockKind::statTable:
        return make<StatTableBlock>({json::localText(json.value(u"title")),
                                        json::enumerations(json.value(u"items"), StatTableSettings().items)},
            json);
    case BlockKind::sequenceAverages:
        return make<SequenceAveragesBlock>({json::localText(json.value(u"label"))}, json);
    case BlockKind::gradeScale:
        return make<GradeScaleBlock>(
            {json::boolean(json.value(u"descriptors"), GradeScaleSettings().descriptors)}, json);
    }
    return nullptr;
}

// Two null pointers are equal, and a null never equals a block. The pointer test spares building
// the JSON of a shared block. Comparing JSON also means that an empty caption counts the same as
// no caption.
bool sameBlock(const BlockPtr& a, const BlockPtr& b)
{
    if (!a || !b)
        return !a && !b;
    return a == b || a->toJson() == b->toJson();
}

// Passing only the type makes the readers fall back on their defaults, so these are the same
// values that a stored block with missing keys gets.
BlockPtr newBlock(BlockKind kind)
{
    return ReportBlock::fromJson(QJsonObject {{u"type"_s, nameOf(kind)}});
}

// An index outside the existing cells changes nothing and adds no cell: index 2 in a two-cell row
// returns an equal copy.
std::shared_ptr<const RowBlock> withCell(const RowBlock& row, qsizetype index, BlockPtr cell)
{
    RowSettings settings = row.settings();
    if (index >= 0 && index < qsizetype(settings.cells.size()))
        settings.cells[std::size_t(index)] = cell && cell->kind() == BlockKind::row ? nullptr : std::move(cell);
    // This path skips the JSON form, so the other cells stay the same shared blocks and no ranges
    // are applied.
    return row.withSettings(std::move(settings));
}

} // namespace quillora::domain::templates
