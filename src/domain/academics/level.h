#pragma once

#include <QString>

namespace quillora::academics {

// One level of a school: its id, its name and its place in the progression (`order_index`).
struct Level {
    QString id;
    QString name;
    int order = 0;

    friend bool operator==(const Level&, const Level&) = default;
};

} // namespace quillora::academics
