#pragma once

#include <QString>

namespace quillora::template_design {

// A level of the school as the template screens list it; a missing name reads as the empty text.
struct TemplateLevel {
    QString id;
    QString name;
    friend bool operator==(const TemplateLevel&, const TemplateLevel&) = default;
};

// A class (a `sub_class` row) as the template screens list it; a missing level or name reads as the empty text.
struct TemplateClass {
    QString id;
    QString levelId;
    QString name;
    friend bool operator==(const TemplateClass&, const TemplateClass&) = default;
};

} // namespace quillora::template_design
