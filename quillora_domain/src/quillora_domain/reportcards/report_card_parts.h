#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The parts of a report card around its results table: the pupil, the school, the period, the class standing,
// attendance, conduct, the council's decision, the signers and the badge. Images are in-memory PNG or JPEG files.
namespace quillora::reportcards {

// The pupil a card is for, as on the pupil record.
struct ReportStudent {
    QString id;
    QString firstName; // empty when the record has none
    QString lastName; // empty when the record has none
    std::optional<QString> studentCode; // the school's pupil code (matricule)
    std::optional<QString> gender;
    std::optional<QDate> dateOfBirth;
    std::optional<QString> placeOfBirth;
    std::optional<QString> regionOfOrigin;
    std::optional<QString> divisionOfOrigin;
    std::optional<QString> guardianName;
    std::optional<QString> guardianPhone;
    bool repeater = false; // false on every computed card
    std::optional<QByteArray> photo; // added by the document builder when photos are asked for

    // First and last name joined by one blank, trimmed: a pupil with a last name only gives the last name.
    QString fullName() const;

    friend bool operator==(const ReportStudent&, const ReportStudent&) = default;
};

// The period a card covers: a sequence, a term, or on annual cards the year (with the anchor term's id).
struct ReportTerm {
    QString id;
    QString name; // the term's name, the sequence's name on sequence cards, the year's label on annual cards
    QString yearLabel;
    int number = 0; // the term's position in its year; 0 on annual cards
    std::optional<QDate> startsOn;
    std::optional<QDate> endsOn;
    std::optional<QDate> nextStartsOn; // the next term of the same year; none for the last term and annual cards

    friend bool operator==(const ReportTerm&, const ReportTerm&) = default;
};

// The issuing school.
struct ReportSchool {
    QString name;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> region;
    std::optional<QString> country;
    std::optional<QString> motto; // none on computed cards

    friend bool operator==(const ReportSchool&, const ReportSchool&) = default;
};

// The pupil's class and standing in it. Loaded without standing (counts and figures 0); the computation fills
// the standing per pupil. Only ranked pupils (those with a general average) count in the class figures.
struct ReportClassPlacement {
    QString id; // the sub-class
    QString name;
    QString levelName;
    std::optional<QString> master; // the class master's full name
    int classSize = 0; // ranked pupils
    int passCount = 0; // ranked pupils with a general average of at least the pass mark
    int rank = 0; // competition rank by general average; 0 for a pupil without one
    bool tied = false; // another ranked pupil has exactly the same general average
    double classAverage = 0; // one decimal
    double lowest = 0;
    double highest = 0;

    friend bool operator==(const ReportClassPlacement&, const ReportClassPlacement&) = default;
};

// Attendance records of the period; `total` counts records of any status, so it may exceed the three counts.
struct ReportAttendance {
    int present = 0;
    int absent = 0;
    int late = 0;
    int total = 0;

    // The share of attended records (present or late) in percent, rounded half away from zero to a whole number;
    // none without records.
    std::optional<int> ratePercent() const;

    friend bool operator==(const ReportAttendance&, const ReportAttendance&) = default;
};

// Disciplinary incidents of the period.
struct ReportConduct {
    int incidents = 0;
    QList<QString> sanctions; // the non-blank sanctions, trimmed
    std::optional<QString> remark; // none on computed cards

    friend bool operator==(const ReportConduct&, const ReportConduct&) = default;
};

// The class council's decision and remarks; computed cards carry the empty decision. Without a `decision`
// renderers print the pass or fail word from the card's `passed`.
struct ReportDecision {
    std::optional<QString> decision;
    std::optional<QString> classMasterRemark;
    std::optional<QString> principalRemark;
    std::optional<QString> honourRoll;
    bool promoted = false; // set only on the sample card

    friend bool operator==(const ReportDecision&, const ReportDecision&) = default;
};

// Who signs a card.
enum class SignerRole { principal, vicePrincipal };

// One signer shown on a card, as on their signature profile.
struct ReportSignature {
    SignerRole role = SignerRole::principal;
    QString fullName;
    std::optional<QString> title;
    std::optional<QDateTime> on; // when the card was signed
    std::optional<QByteArray> signature;
    std::optional<QByteArray> stamp;

    friend bool operator==(const ReportSignature&, const ReportSignature&) = default;
};

// The pictures of a card besides the pupil's photo.
struct ReportImages {
    std::optional<QByteArray> badge; // the school badge for the letterhead

    friend bool operator==(const ReportImages&, const ReportImages&) = default;
};

} // namespace quillora::reportcards
