#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::scholarships {

// One scholarship as the lists show it, read from a backend row with its offering organisation or school
// embedded.
struct Scholarship {
    QString id;
    QString title; // empty when the row has none
    std::optional<QString> description;
    QString providerName; // the organisation's name, else the school's, else "Platform"
    QString rewardType = QStringLiteral("cash");
    std::optional<double> amount;
    QString currency = QStringLiteral("XAF");
    QString audience = QStringLiteral("platform");
    QString basis = QStringLiteral("application");
    std::optional<double> minAverage;
    std::optional<int> slots;
    std::optional<QString> deadline; // as stored, "YYYY-MM-DD"

    bool byApplication() const { return basis == u"application"; }
    static Scholarship fromRow(const QJsonObject& row);
    friend bool operator==(const Scholarship&, const Scholarship&) = default;
};

// One application, with the scholarship's title and the pupil's name embedded.
struct ScholarshipApplication {
    QString id;
    QString scholarshipTitle;
    QString studentName; // first and last name, trimmed; empty without the pupil's row
    QString status = QStringLiteral("submitted");

    static ScholarshipApplication fromRow(const QJsonObject& row);
    friend bool operator==(const ScholarshipApplication&, const ScholarshipApplication&) = default;
};

// A stored code and the fixed label it is shown with, in every interface language.
struct CodeLabel {
    QString code;
    QString label;
};

// The codes in the order every picker and filter lists them.
const QList<CodeLabel>& basisLabels();
const QList<CodeLabel>& rewardLabels();
const QList<CodeLabel>& audienceLabels();
// An organisation's offers: their kinds and rewards.
const QList<CodeLabel>& offerKindLabels();
const QList<CodeLabel>& offerRewardLabels();
// The label of `code` in `labels`, or the code itself when it has none.
QString labelOf(const QList<CodeLabel>& labels, const QString& code);

// What the Available list shows: every filter that is not "all" holds, and the search text (as typed, compared in
// lower case) is found in the title, the provider's name or the description.
struct BrowseFilter {
    QString search;
    QString basis = QStringLiteral("all");
    QString reward = QStringLiteral("all");

    bool matches(const Scholarship& scholarship) const;
};

// A number typed in a form: digits with a decimal point (a comma does not read), trimmed; none otherwise.
std::optional<double> parseDecimal(const QString& text);
// A whole number typed in a form; none for anything else (2.5 included).
std::optional<int> parseWhole(const QString& text);
// An amount rounded to a whole number, without grouping ("150000").
QString wholeAmountText(double amount);
// A value with at least one decimal ("12.0", "12.5").
QString oneDecimalText(double value);

} // namespace quillora::scholarships
