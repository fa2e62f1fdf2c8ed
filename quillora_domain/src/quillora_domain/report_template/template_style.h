#pragma once

#include "quillora_domain/report_template/enum_names.h"

#include <QString>

class QJsonObject;
class QJsonValue;

namespace quillora::domain::templates {

class OrderedJson;

enum class PageBorder { none, single, double_, ornate };
enum class PagePattern { none, dots, lines, grid, diagonal };
enum class TemplateFont { sans, serif };
enum class HeaderFill { tint, solid };
enum class BoxAlign { left, center, right };
// Renderers draw 0.6, 1.2 and 2.2 point lines.
enum class FrameWeight { none, thin, medium, thick };
enum class FontChoice { page, sans, serif };
enum class TextAlignChoice { automatic, left, center, right };

template <> struct EnumNames<PageBorder> {
    static constexpr QStringView names[] = {u"none", u"single", u"double", u"ornate"};
};
template <> struct EnumNames<PagePattern> {
    static constexpr QStringView names[] = {u"none", u"dots", u"lines", u"grid", u"diagonal"};
};
template <> struct EnumNames<TemplateFont> {
    static constexpr QStringView names[] = {u"sans", u"serif"};
};
template <> struct EnumNames<HeaderFill> {
    static constexpr QStringView names[] = {u"tint", u"solid"};
};
template <> struct EnumNames<BoxAlign> {
    static constexpr QStringView names[] = {u"left", u"center", u"right"};
};
template <> struct EnumNames<FrameWeight> {
    static constexpr QStringView names[] = {u"none", u"thin", u"medium", u"thick"};
};
template <> struct EnumNames<FontChoice> {
    static constexpr QStringView names[] = {u"page", u"sans", u"serif"};
};
template <> struct EnumNames<TextAlignChoice> {
    static constexpr QStringView names[] = {u"auto", u"left", u"center", u"right"};
};

// The colour every renderer falls back to for a colour text it cannot read.
inline constexpr QStringView fallbackColour = u"#1F4E79";

// The page-wide style of a template. Colours are six hexadecimal digits with an optional leading "#".
struct TemplateStyle {
    QString accent = QStringLiteral("#1F4E79");
    // Stored as given; renderers bound it to 7..12.
    double fontSize = 9;
    bool zebra = true;
    QString zebraColor = QStringLiteral("#F4F5F7");
    bool markBelowPass = true;
    PageBorder pageBorder = PageBorder::none;
    QString pageColor = QStringLiteral("#FFFFFF");
    PagePattern pattern = PagePattern::none;
    QString patternColor = QStringLiteral("#D8DEE9");
    TemplateFont font = TemplateFont::sans;
    HeaderFill headerFill = HeaderFill::tint;
    bool watermark = false;

    // Every key by its rule, no number clamped; a "pageBorder" naming no border falls back to the legacy
    // boolean "border" (true: single).
    static TemplateStyle fromJson(const QJsonObject& json);
    // All twelve keys, in their fixed order.
    OrderedJson toJson() const;

    friend bool operator==(const TemplateStyle&, const TemplateStyle&) = default;
};

// The frame and text style of one block; a block with the default style has no frame of its own.
struct BlockStyle {
    BoxAlign align = BoxAlign::center;
    double width = 100; // percent of the available width, 30..100
    double offsetX = 0; // points, -200..200
    double spaceAbove = 0; // points, 0..120
    double spaceBelow = 0; // points, 0..120
    double padding = 0; // points, 0..30
    QString background; // empty: no fill
    FrameWeight border = FrameWeight::none;
    QString borderColor; // empty: the accent colour
    double radius = 0; // points, 0..20
    FontChoice font = FontChoice::page;
    double textScale = 1; // factor on the page font size, 0.7..1.6
    bool bold = false;
    QString textColor; // empty: unchanged
    TextAlignChoice textAlign = TextAlignChoice::automatic;

    // Anything that is not an object gives the default style; numbers are clamped to their ranges.
    static BlockStyle fromJson(const QJsonValue& json);
    // All fifteen keys, in their fixed order.
    OrderedJson toJson() const;
    bool isDefault() const;

    friend bool operator==(const BlockStyle&, const BlockStyle&) = default;
};

} // namespace quillora::domain::templates
