/*
 * Turns backend JSON rows into scholarships and applications, holds the fixed tables of codes and
 * labels, and converts between numbers and form text. Row reading reports no errors: a missing or
 * wrongly typed field becomes an empty string, a default or none, so an incomplete row still gives
 * a usable object. Codes stay as stored in the structs, and labelOf() turns them into text for
 * display. BrowseFilter compares those codes and searches the text that fromRow() filled in.
 */
#include "features/scholarships/domain/scholarship.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

namespace {

QString scholarshipTextOr(const QJsonObject& row, const QString& key, const QString& fallback)
{
    const QJsonValue value = row.value(key);
    return value.isString() ? value.toString() : fallback;
}

// Takes JSON numbers only: 5000 reads as 5000.0, while "5000" in quotes or null gives none, so an
// absent amount is not mistaken for 0.
std::optional<double> scholarshipNumber(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

QString embeddedName(const QJsonObject& row, const QString& key)
{
    return row.value(key).toObject().value(u"name"_s).toString();
}

} // namespace

Scholarship Scholarship::fromRow(const QJsonObject& row)
{
    Scholarship read;
    read.id = row.value(u"id"_s).toString();
    read.title = row.value(u"title"_s).toString();
    if (row.value(u"description"_s).isString())
        read.description = row.value(u"description"_s).toString();
    read.providerName = embeddedName(row, u"organization"_s);
    // An absent or null organisation reads as an empty object and so as an empty name, which lets
    // the school and then the fixed text take its place.
    if (read.providerName.isEmpty())
        read.providerName = embeddedName(row, u"school"_s);
    if (read.providerName.isEmpty())
        read.providerName = u"Platform"_s;
    read.rewardType = scholarshipTextOr(row, u"reward_type"_s, u"cash"_s);
    read.amount = scholarshipNumber(row, u"amount"_s);
    read.currency = scholarshipTextOr(row, u"currency"_s, u"XAF"_s);
    read.audience = scholarshipTextOr(row, u"audience"_s, u"platform"_s);
    read.basis = scholarshipTextOr(row, u"basis"_s, u"application"_s);
    read.minAverage = scholarshipNumber(row, u"min_average"_s);
    // Drops a fraction toward zero, so 3.9 reads as 3.
    if (const auto slots = scholarshipNumber(row, u"slots"_s))
        read.slots = int(std::trunc(*slots));
    if (row.value(u"deadline"_s).isString())
        read.deadline = row.value(u"deadline"_s).toString();
    return read;
}

ScholarshipApplication ScholarshipApplication::fromRow(const QJsonObject& row)
{
    ScholarshipApplication read;
    read.id = row.value(u"id"_s).toString();
    read.scholarshipTitle = row.value(u"scholarship"_s).toObject().value(u"title"_s).toString();
    const QJsonObject student = row.value(u"student"_s).toObject();
    // The joining space is trimmed away when a name is missing: "" and "Ada" give "Ada", and no
    // names at all give an empty string, not a space.
    read.studentName
        = (student.value(u"first_name"_s).toString() + u' ' + student.value(u"last_name"_s).toString()).trimmed();
    read.status = scholarshipTextOr(row, u"status"_s, u"submitted"_s);
    return read;
}

const QList<CodeLabel>& basisLabels()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const QList<CodeLabel> labels {{u"automatic"_s, u"Automatic (by rule)"_s},
        {u"merit"_s, u"Merit (by results)"_s}, {u"application"_s, u"By application"_s}};
    return labels;
}

const QList<CodeLabel>& rewardLabels()
{
    static const QList<CodeLabel> labels {{u"cash"_s, u"Cash"_s}, {u"tuition"_s, u"Tuition"_s},
        {u"materials"_s, u"Materials"_s}, {u"books"_s, u"Books"_s}, {u"prize"_s, u"Prize"_s}};
    return labels;
}

const QList<CodeLabel>& audienceLabels()
{
    static const QList<CodeLabel> labels {
        {u"platform"_s, u"All schools"_s}, {u"school"_s, u"A specific school"_s}, {u"class"_s, u"A specific class"_s}};
    return labels;
}

const QList<CodeLabel>& offerKindLabels()
{
    static const QList<CodeLabel> labels {{u"scholarship"_s, u"Scholarship"_s}, {u"donation"_s, u"Donation"_s}};
    return labels;
}

const QList<CodeLabel>& offerRewardLabels()
{
    // Unlike rewardLabels() this has no tuition entry, so labelOf() with this list would return
    // that code as it stands.
    static const QList<CodeLabel> labels {
        {u"cash"_s, u"Cash"_s}, {u"materials"_s, u"Materials"_s}, {u"books"_s, u"Books"_s}, {u"prize"_s, u"Prize"_s}};
    return labels;
}

QString labelOf(const QList<CodeLabel>& labels, const QString& code)
{
    for (const CodeLabel& label : labels)
        if (label.code == code)
            return label.label;
    return code;
}

bool BrowseFilter::matches(const Scholarship& scholarship) const
{
    if (basis != u"all" && basis != scholarship.basis)
        return false;
    if (reward != u"all" && reward != scholarship.rewardType)
        return false;
    if (search.isEmpty())
        return true;
    const QString needle = search.toLower();
    // A missing description counts as empty text, which cannot contain the needle, as that has at
    // least one character here.
    return scholarship.title.toLower().contains(needle) || scholarship.providerName.toLower().contains(needle)
        || scholarship.description.value_or(QString()).toLower().contains(needle);
}

std::optional<double> parseDecimal(const QString& text)
{
    static const QRegularExpression decimal(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"_s);
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toDouble();
}

std::optional<int> parseWhole(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString wholeAmountText(double amount)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return QString::number(std::llround(amount));
}

QString oneDecimalText(double value)
{
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 shows as 0.3. A result
    // in exponent form, such as 1e+15, is left alone, since ".0" after it would not be a number.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

} // namespace quillora::scholarships
