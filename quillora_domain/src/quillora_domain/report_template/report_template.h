#pragma once

#include "quillora_domain/report_template/enum_names.h"
#include "quillora_domain/report_template/local_text.h"
#include "quillora_domain/report_template/ordered_json.h"
#include "quillora_domain/report_template/template_style.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

class QJsonObject;
class QJsonValue;

namespace quillora::domain::templates {

class ReportBlock;

// The kind of report card a template is meant for.
enum class ReportPeriod { sequence, term, annual };
template <> struct EnumNames<ReportPeriod> {
    static constexpr QStringView names[] = {u"sequence", u"term", u"annual"};
};

// One step of the grading scale: a percentage from `min` on earns `grade`.
struct GradeBand {
    double min = 0; // 0..100
    QString grade;
    LocalText descriptor;

    // A band, or nothing when the value is not an object whose "min" is a number.
    static std::optional<GradeBand> fromJson(const QJsonValue& json);
    OrderedJson toJson() const;

    // The band a percentage earns: of the bands whose `min` it reaches, the one with the highest `min`, the
    // first listed among equals; nothing without a percentage or when no band is reached.
    static std::optional<GradeBand> of(const std::vector<GradeBand>& bands, std::optional<double> percentage);

    friend bool operator==(const GradeBand&, const GradeBand&) = default;
};

// A 80, B 70, C 60, D 50, E 40, F 0: used whenever a template has none.
const std::vector<GradeBand>& defaultGradeBands();

// How a pupil's report card is laid out on an A4 page, stored as a JSON body. An immutable value: change a copy.
struct ReportTemplate {
    QString id; // "builtin:..." for the built-in templates, the row id for a school's own
    LocalText name;
    ReportPeriod period = ReportPeriod::term;
    TemplateStyle style;
    double margin = 28; // points on all four sides, 14..56
    std::vector<std::shared_ptr<const ReportBlock>> blocks; // top to bottom
    LocalText footer;
    bool footerPageNumber = true;
    bool footerDate = false;
    std::vector<GradeBand> grades = defaultGradeBands();

    // Never fails: missing or mistyped values take their defaults, numbers and lengths are clamped, blocks of
    // unknown type are dropped.
    static ReportTemplate fromJson(const QJsonObject& json);
    // The body with every key present, in its fixed order, "schema" first.
    OrderedJson toJson() const;
    // toJson() as compact text, ready to store.
    QByteArray toJsonText() const;

    friend bool operator==(const ReportTemplate& a, const ReportTemplate& b);
};

} // namespace quillora::domain::templates
