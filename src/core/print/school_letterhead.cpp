/*
 * Turns a school record with optional fields into plain texts that the headers can test with
 * `isEmpty` alone.
 */
#include "core/print/school_letterhead.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillora::print {
namespace {

QString trimmed(const std::optional<QString>& value)
{
    return value ? value->trimmed() : QString();
}

} // namespace

SchoolLetterhead SchoolLetterhead::from(const LetterheadSource& school, std::optional<QByteArray> badge)
{
    SchoolLetterhead letterhead;
    letterhead.schoolName = school.name;
    letterhead.badge = std::move(badge);
    letterhead.address = trimmed(school.address);
    QStringList locality;
    // Blank parts are dropped before joining, so Lyon, a blank region and France give "Lyon,
    // France" without a stray comma.
    for (const auto* part : {&school.city, &school.region, &school.country}) {
        if (const QString text = trimmed(*part); !text.isEmpty())
            locality.append(text);
    }
    letterhead.locality = locality.join(u", "_s);
    const QString phone = trimmed(school.phone);
    // A phone made only of spaces trims to empty and so gives way to the principal's.
    letterhead.phone = phone.isEmpty() ? trimmed(school.principalPhone) : phone;
    letterhead.email = trimmed(school.email);
    letterhead.schoolCode = school.schoolCode;
    return letterhead;
}

QString SchoolLetterhead::addressLine() const
{
    QStringList parts;
    for (const QString* part : {&address, &locality}) {
        // `from` has already trimmed both parts; the test matters for a letterhead filled in
        // directly.
        if (!part->trimmed().isEmpty())
            parts.append(*part);
    }
    return parts.join(u" \u00B7 "_s);
}

} // namespace quillora::print
