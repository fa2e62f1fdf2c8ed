/*
 * Turns the page-wide and per-block styles of a template into JSON and back. Reading starts from a
 * default-constructed style and replaces it key by key, so a missing or mistyped value costs that
 * one setting and not the whole style. Writing puts out every key, defaults included, in a fixed
 * order. That complete form also serves as the yardstick for whether a block style still equals
 * the default. No state is shared apart from one cached default.
 */
#include "quillora_domain/report_template/template_style.h"

#include "quillora_domain/report_template/json_reading.h"

using namespace Qt::StringLiterals;

namespace quillora::domain::templates {

TemplateStyle TemplateStyle::fromJson(const QJsonObject& json)
{
    // The member initialisers in the header are the one source of the fallbacks; changing one
    // there changes what bodies without that key load as.
    const TemplateStyle defaults;
    TemplateStyle style;
    style.accent = json::text(json.value(u"accent"), defaults.accent);
    // No range is passed, so a size of 40 is kept and written back as 40; bounding is left to the
    // renderers.
    style.fontSize = json::number(json.value(u"fontSize"), defaults.fontSize);
    style.zebra = json::boolean(json.value(u"zebra"), defaults.zebra);
    style.zebraColor = json::text(json.value(u"zebraColor"), defaults.zebraColor);
    style.markBelowPass = json::boolean(json.value(u"markBelowPass"), defaults.markBelowPass);
    // A valid name wins over the legacy key: "pageBorder": "none" beside "border": true gives no
    // frame. A missing or unknown name leaves this empty and the legacy key decides, which counts
    // only as a real JSON true, not as 1 or "true".
    const QJsonValue border = json.value(u"pageBorder");
    const auto named = border.isString() ? enumFromName<PageBorder>(border.toString()) : std::nullopt;
    // Older bodies said only whether the page had a frame.
    style.pageBorder
        = named.value_or(json.value(u"border") == QJsonValue(true) ? PageBorder::single : PageBorder::none);
    style.pageColor = json::text(json.value(u"pageColor"), defaults.pageColor);
    style.pattern = json::enumeration(json.value(u"pattern"), defaults.pattern);
    style.patternColor = json::text(json.value(u"patternColor"), defaults.patternColor);
    style.font = json::enumeration(json.value(u"font"), defaults.font);
    style.headerFill = json::enumeration(json.value(u"headerFill"), defaults.headerFill);
    style.watermark = json::boolean(json.value(u"watermark"), defaults.watermark);
    return style;
}

OrderedJson TemplateStyle::toJson() const
{
    // The order of the calls below is the key order of the stored body. The legacy "border" is not
    // written, so a body that said "border": true comes back as "pageBorder": "single".
    OrderedJson json = OrderedJson::object();
    json.set(u"accent"_s, OrderedJson::string(accent));
    json.set(u"fontSize"_s, OrderedJson::real(fontSize));
    json.set(u"zebra"_s, OrderedJson::boolean(zebra));
    json.set(u"zebraColor"_s, OrderedJson::string(zebraColor));
    json.set(u"markBelowPass"_s, OrderedJson::boolean(markBelowPass));
    json.set(u"pageBorder"_s, json::name(pageBorder));
    json.set(u"pageColor"_s, OrderedJson::string(pageColor));
    json.set(u"pattern"_s, json::name(pattern));
    json.set(u"patternColor"_s, OrderedJson::string(patternColor));
    json.set(u"font"_s, json::name(font));
    json.set(u"headerFill"_s, json::name(headerFill));
    json.set(u"watermark"_s, OrderedJson::boolean(watermark));
    return json;
}

BlockStyle BlockStyle::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return {};
    const QJsonObject json = value.toObject();
    const BlockStyle defaults;
    BlockStyle style;
    style.align = json::enumeration(json.value(u"align"), defaults.align);
    // The ranges here repeat those noted on the fields in the header and must change with them. A
    // width of 10 loads as 30, an offsetX of 500 as 200.
    style.width = json::number(json.value(u"width"), defaults.width, {30, 100});
    style.offsetX = json::number(json.value(u"offsetX"), defaults.offsetX, {-200, 200});
    style.spaceAbove = json::number(json.value(u"spaceAbove"), defaults.spaceAbove, {0, 120});
    style.spaceBelow = json::number(json.value(u"spaceBelow"), defaults.spaceBelow, {0, 120});
    style.padding = json::number(json.value(u"padding"), defaults.padding, {0, 30});
    // Unlike the page colours, the three block colours get no fallback colour, because an empty
    // text has its own meaning for each of them.
    style.background = json::text(json.value(u"background"));
    style.border = json::enumeration(json.value(u"border"), defaults.border);
    style.borderColor = json::text(json.value(u"borderColor"));
    style.radius = json::number(json.value(u"radius"), defaults.radius, {0, 20});
    style.font = json::enumeration(json.value(u"font"), defaults.font);
    style.textScale = json::number(json.value(u"textScale"), defaults.textScale, {0.7, 1.6});
    style.bold = json::boolean(json.value(u"bold"), defaults.bold);
    style.textColor = json::text(json.value(u"textColor"));
    style.textAlign = json::enumeration(json.value(u"textAlign"), defaults.textAlign);
    return style;
}

OrderedJson BlockStyle::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json.set(u"align"_s, json::name(align));
    json.set(u"width"_s, OrderedJson::real(width));
    json.set(u"offsetX"_s, OrderedJson::real(offsetX));
    json.set(u"spaceAbove"_s, OrderedJson::real(spaceAbove));
    json.set(u"spaceBelow"_s, OrderedJson::real(spaceBelow));
    json.set(u"padding"_s, OrderedJson::real(padding));
    json.set(u"background"_s, OrderedJson::string(background));
    json.set(u"border"_s, json::name(border));
    json.set(u"borderColor"_s, OrderedJson::string(borderColor));
    json.set(u"radius"_s, OrderedJson::real(radius));
    json.set(u"font"_s, json::name(font));
    json.set(u"textScale"_s, OrderedJson::real(textScale));
    json.set(u"bold"_s, OrderedJson::boolean(bold));
    json.set(u"textColor"_s, OrderedJson::string(textColor));
    json.set(u"textAlign"_s, json::name(textAlign));
    return json;
}

bool BlockStyle::isDefault() const
{
    // Built once, on the first call. Comparing the written forms means a new field counts here as
    // soon as toJson() writes it, and goes unnoticed if it is left out there.
    static const OrderedJson defaultJson = BlockStyle().toJson();
    return toJson() == defaultJson;
}

} // namespace quillora::domain::templates
