#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillora::print {

// The fields of a school record a letterhead is made from; absent texts are none.
struct LetterheadSource {
    QString name;
    QString schoolCode;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> region;
    std::optional<QString> country;
    std::optional<QString> phone;
    std::optional<QString> principalPhone;
    std::optional<QString> email;
};

// The school's identity at the head of every printed document. No text is ever absent: a missing value is
// the empty text. The default value is the empty letterhead, which stands for no school.
struct SchoolLetterhead {
    QString schoolName;
    std::optional<QByteArray> badge;
    QString address;
    QString locality; // city, region and country that are not blank, trimmed, joined by ", "
    QString phone; // the phone, else the principal's phone
    QString email;
    QString schoolCode;

    [[nodiscard]] static SchoolLetterhead from(const LetterheadSource& school, std::optional<QByteArray> badge);

    // The address and the locality that are not blank, joined by " · ".
    [[nodiscard]] QString addressLine() const;

    friend bool operator==(const SchoolLetterhead&, const SchoolLetterhead&) = default;
};

} // namespace quillora::print
