#pragma once

#include <QString>

namespace quillora::domain::templates {

class OrderedJson;

// A text in both document languages.
struct LocalText {
    QString en;
    QString fr;

    // Both sides empty once white space is trimmed.
    bool isEmpty() const { return en.trimmed().isEmpty() && fr.trimmed().isEmpty(); }
    // An object with "en" and "fr", in that order.
    OrderedJson toJson() const;

    friend bool operator==(const LocalText&, const LocalText&) = default;
};

} // namespace quillora::domain::templates
