/*
 * Reads a whole report template from JSON, writes it back with its keys in a fixed order and
 * compares two templates; it also finds the grade band for a percentage. Reading is lenient:
 * unusable values fall back to defaults, unusable blocks and bands are skipped, and both lists are
 * capped. The content of blocks is left to ReportBlock. The fields are listed by hand in fromJson,
 * toJson and operator==, so a new one must be added to all three.
 */
#include "quillora_domain/report_template/report_template.h"

#include "quillora_domain/report_template/json_reading.h"
#include "quillora_domain/report_template/report_block.h"

using namespace Qt::StringLiterals;

namespace quillora::domain::templates {

// A band needs a numeric "min", as there is no sensible threshold to assume; grade and descriptor
// may be missing. A min of 120 is read as 100.
std::optional<GradeBand> GradeBand::fromJson(const QJsonValue& value)
{
    const QJsonObject json = value.toObject();
    if (!value.isObject() || !json.value(u"min").isDouble())
        return std::nullopt;
    return GradeBand {json::number(json.value(u"min"), 0, {0, 100}), json::text(json.value(u"grade")),
        json::localText(json.value(u"descriptor"))};
}

OrderedJson GradeBand::toJson() const
{
    return OrderedJson::object()
        .set(u"min"_s, OrderedJson::real(min))
        .set(u"grade"_s, OrderedJson::string(grade))
        .set(u"descriptor"_s, descriptor.toJson());
}

// Picks the band with the highest min that the percentage reaches, so the bands need no particular
// order. With the default bands 70 gives B and 69.9 gives C. Of two bands with the same min the
// first wins. No percentage, no bands or a value below every min gives nullopt.
std::optional<GradeBand> GradeBand::of(const std::vector<GradeBand>& bands, std::optional<double> percentage)
{
    if (!percentage)
        return std::nullopt;
    const GradeBand* best = nullptr;
    for (const GradeBand& band : bands) {
        if (*percentage >= band.min && (!best || band.min > best->min))
            best = &band;
    }
    return best ? std::optional(*best) : std::nullopt;
}

const std::vector<GradeBand>& defaultGradeBands()
{
    // Built once, on the first call, and shared by all callers. The band at 0 catches every
    // percentage below 40 that is not negative.
    static const std::vector<GradeBand> bands = {
        {80, u"A"_s, {u"Excellent"_s, u"Excellent"_s}},
        {70, u"B"_s, {u"Very good"_s, u"Très bien"_s}},
        {60, u"C"_s, {u"Good"_s, u"Bien"_s}},
        {50, u"D"_s, {u"Fair"_s, u"Assez bien"_s}},
        {40, u"E"_s, {u"Weak"_s, u"Faible"_s}},
        {0, u"F"_s, {u"Poor"_s, u"Insuffisant"_s}},
    };
    return bands;
}

ReportTemplate ReportTemplate::fromJson(const QJsonObject& json)
{
    ReportTemplate t;
    t.id = json::text(json.value(u"id"));
    t.name = json::localText(json.value(u"name"));
    t.period = json::enumeration(json.value(u"period"), ReportPeriod::term);
    const QJsonValue style = json.value(u"style");
    t.style = style.isObject() ? TemplateStyle::fromJson(style.toObject()) : TemplateStyle();
    t.margin = json::number(json.value(u"margin"), 28, {14, 56});
    for (const QJsonValue& element : json.value(u"blocks").toArray()) {
        // The cap counts the blocks kept, not the elements seen, so skipped elements use up no
        // places.
        if (qsizetype(t.blocks.size()) >= json::maxBlocks)
            break;
        if (!element.isObject())
            continue;
        // An unknown type gives nullptr and is dropped, so a template that was read holds no null
        // blocks.
        if (BlockPtr block = ReportBlock::fromJson(element.toObject()))
            t.blocks.push_back(std::move(block));
    }
    t.footer = json::localText(json.value(u"footer"));
    t.footerPageNumber = json::boolean(json.value(u"footerPageNumber"), true);
    t.footerDate = json::boolean(json.value(u"footerDate"), false);
    std::vector<GradeBand> grades;
    for (const QJsonValue& element : json.value(u"grades").toArray()) {
        if (qsizetype(grades.size()) >= json::maxGradeBands)
            break;
        if (auto band = GradeBand::fromJson(element))
            grades.push_back(std::move(*band));
    }
    // An empty list, or one without a usable band, is replaced by the defaults, so a template
    // written with no bands does not come back without them.
    t.grades = grades.empty() ? defaultGradeBands() : std::move(grades);
    return t;
}

OrderedJson ReportTemplate::toJson() const
{
    OrderedJson blockArray = OrderedJson::array();
    // Null blocks are left out, unlike the empty cells of a row, whose position matters.
    for (const BlockPtr& block : blocks) {
        if (block)
            blockArray.append(block->toJson());
    }
    OrderedJson gradeArray = OrderedJson::array();
    for (const GradeBand& band : grades)
        gradeArray.append(band.toJson());
    return OrderedJson::object()
        .set(u"schema"_s, OrderedJson::integer(1))
        .set(u"id"_s, OrderedJson::string(id))
        .set(u"name"_s, name.toJson())
        .set(u"period"_s, json::name(period))
        .set(u"style"_s, style.toJson())
        .set(u"margin"_s, OrderedJson::real(margin))
        .set(u"blocks"_s, blockArray)
        .set(u"footer"_s, footer.toJson())
        .set(u"footerPageNumber"_s, OrderedJson::boolean(footerPageNumber))
        .set(u"footerDate"_s, OrderedJson::boolean(footerDate))
        .set(u"grades"_s, gradeArray);
}

QByteArray ReportTemplate::toJsonText() const
{
    return toJson().toJsonText();
}

bool operator==(const ReportTemplate& a, const ReportTemplate& b)
{
    // Blocks are held by pointer, so sameBlock compares their content; plain equality would tell
    // apart two templates read from the same JSON. Passing both end iterators makes lists of
    // different length unequal instead of reading past the shorter one.
    return a.id == b.id && a.name == b.name && a.period == b.period && a.style == b.style && a.margin == b.margin
        && a.footer == b.footer && a.footerPageNumber == b.footerPageNumber && a.footerDate == b.footerDate
        && a.grades == b.grades
        && std::equal(a.blocks.begin(), a.blocks.end(), b.blocks.begin(), b.blocks.end(), sameBlock);
}

} // namespace quillora::domain::templates
