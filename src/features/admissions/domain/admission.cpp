/*
 * Translates application statuses to and from their stored codes and defines which detail columns
 * exist. Both directions search the one table, so a code is written and read alike. The list of
 * detail names is what the repository loops over when it reads and writes details.
 */
#include "features/admissions/domain/admission.h"

#include <QVariant>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::admissions {

namespace {

// A status without an entry here would be written as "submitted", and its code would be read back
// as submitted.
constexpr std::array<std::pair<AdmissionStatus, const char*>, 8> codes {
    {{AdmissionStatus::draft, "draft"}, {AdmissionStatus::submitted, "submitted"},
        {AdmissionStatus::underReview, "under_review"}, {AdmissionStatus::offered, "offered"},
        {AdmissionStatus::accepted, "accepted"}, {AdmissionStatus::rejected, "rejected"},
        {AdmissionStatus::declined, "declined"}, {AdmissionStatus::withdrawn, "withdrawn"}}};

} // namespace

QString admissionStatusCode(AdmissionStatus status)
{
    for (const auto& [value, code] : codes) {
        if (value == status)
            return QString::fromLatin1(code);
    }
    return u"submitted"_s;
}

// NULL and unknown codes count as submitted. The comparison is case-sensitive, so "Draft" is
// unknown too.
AdmissionStatus parseAdmissionStatus(const QVariant& code)
{
    if (code.isNull())
        return AdmissionStatus::submitted;
    const QString text = code.toString();
    for (const auto& [value, stored] : codes) {
        if (text == QLatin1String(stored))
            return value;
    }
    return AdmissionStatus::submitted;
}

// Accepted, rejected, declined and withdrawn are closed. A status added later counts as closed
// until it is named here.
bool isOpen(AdmissionStatus status)
{
    return status == AdmissionStatus::draft || status == AdmissionStatus::submitted
        || status == AdmissionStatus::underReview || status == AdmissionStatus::offered;
}

QString AdmissionDetail::parent(const QString& prefix, const QString& field)
{
    return prefix + u'_' + field;
}

const QStringList& AdmissionDetail::all()
{
    // Built on the first call and kept, so the returned reference stays valid. It holds 5 own
    // fields, 2 × 6 for the parents and 4 for the guardian, 21 names in all.
    static const QStringList names = [] {
        QStringList list {
            u"place_of_birth"_s, u"nationality"_s, u"region_of_origin"_s, u"division_of_origin"_s, u"home_address"_s};
        for (const QString& prefix : {u"father"_s, u"mother"_s}) {
            for (const QString& field :
                {u"name"_s, u"date_of_birth"_s, u"place_of_birth"_s, u"occupation"_s, u"phone"_s, u"email"_s})
                list << parent(prefix, field);
        }
        // The guardian's name, phone and email are missing here because they are main columns of
        // the application.
        list << u"guardian_relationship"_s << u"guardian_date_of_birth"_s << u"guardian_place_of_birth"_s
             << u"guardian_occupation"_s;
        return list;
    }();
    return names;
}

QString Admission::fullName() const
{
    // Trimming removes the joining space when either name is empty.
    return (firstName + u' ' + lastName).trimmed();
}

std::optional<QString> Admission::detail(const QString& name) const
{
    // An absent key, a key without a text and a blank text all give none, so callers have one case
    // to handle.
    const auto found = details.constFind(name);
    if (found == details.cend() || !found.value())
        return std::nullopt;
    const QString trimmed = found.value()->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace quillora::admissions
