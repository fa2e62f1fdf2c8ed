#pragma once

#include <QString>

namespace quillora::domain {

// One level of a school (a year of study), where levels must be put in order.
struct Level {
    QString id;
    QString name; // empty when the row has none
    int order = 0; // the row's order_index

    bool operator==(const Level&) const = default;
};

} // namespace quillora::domain
