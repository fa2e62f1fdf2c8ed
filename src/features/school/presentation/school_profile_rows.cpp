/*
 * Turns a school record into the label and value pairs of the profile's cards, and a status into
 * its chip. The functions keep no state and read only their arguments, so rows have to be built
 * again when the record or the language changes. What stands in for a missing value depends on the
 * field: a "Pending" text, a text of its own, or a dash.
 */
#include "features/school/presentation/school_profile_rows.h"

#include "features/school/domain/mail_domain.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::school {

namespace {

const QString dash = u"-"_s;

// Replaces only a missing value; a present but empty string comes back as it is and shows blank.
QString orDash(const std::optional<QString>& value)
{
    return value ? *value : dash;
}

// Treats an empty string like a missing one, for fields where a blank should also read as a dash.
QString orDashWhenEmpty(const std::optional<QString>& value)
{
    return value && !value->isEmpty() ? *value : dash;
}

} // namespace

QString cycleText(const std::optional<QString>& type, const l10n::AppLocalizations& texts)
{
    // An empty optional compares unequal to every string, so a missing type falls through all
    // three tests to the dash, as an unknown one does.
    if (type == u"secondary"_s)
        return texts.schoolProfileCycleSecondary();
    if (type == u"high_school"_s)
        return texts.schoolProfileCycleHighSchool();
    if (type == u"both"_s)
        return texts.schoolProfileCycleBoth();
    return dash;
}

QList<ProfileRow> identityRows(const SchoolView& school, const l10n::AppLocalizations& texts)
{
    // Folds missing and empty into one case, so that the mail suffix is never shown without a name
    // before it.
    const QString shortName = school.shortName.value_or(QString());
    return {
        {texts.schoolProfileSchoolNumber(), school.schoolNumber.value_or(texts.schoolProfilePending())},
        {texts.schoolProfileDomain(), school.domain.value_or(texts.schoolProfilePending())},
        {texts.schoolProfileSchoolCode(), school.schoolCode},
        {texts.schoolProfileEmailHandle(),
            shortName.isEmpty() ? texts.schoolProfileEmailHandleAuto() : shortName + mailDomainSuffix()},
    };
}

QList<ProfileRow> profileRows(const SchoolView& school, const l10n::AppLocalizations& texts)
{
    QStringList location;
    // Skipping missing and empty parts keeps stray commas out of the joined text: city "A", no
    // region and country "B" give "A, B". With none of the three the text is empty.
    for (const auto& part : {school.city, school.region, school.country}) {
        if (part && !part->isEmpty())
            location.append(*part);
    }
    return {
        {texts.schoolProfileCurrentPrincipal(), orDash(school.principalName)},
        {texts.schoolProfilePhone(), orDash(school.principalPhone)},
        {texts.schoolProfileOwner(), orDash(school.ownerName)},
        {texts.schoolProfileRegistrationNumber(), orDash(school.registrationNumber)},
        {texts.schoolProfileCycles(), cycleText(school.type, texts)},
        {texts.schoolProfileTerms(), school.termCount ? QString::number(*school.termCount) : dash},
        {texts.schoolProfileCategories(), school.categories.isEmpty() ? dash : school.categories.join(u", "_s)},
        {texts.schoolProfileLocation(), location.join(u", "_s)},
        {texts.schoolProfileAddress(), orDash(school.address)},
        {texts.schoolProfileSchoolPhone(), orDashWhenEmpty(school.phone)},
        {texts.schoolProfileEmail(), orDashWhenEmpty(school.email)},
    };
}

VerificationChip verificationChip(const QString& status, const l10n::AppLocalizations& texts)
{
    using Kind = VerificationChip::Kind;
    // Statuses are matched exactly, case included; whatever matches none of the three, an empty
    // status too, gets the muted unverified chip.
    if (status == u"verified")
        return {texts.schoolProfileStatusVerified(), u"verified"_s, Kind::primary};
    if (status == u"pending")
        return {texts.schoolProfilePending(), u"hourglass_top"_s, Kind::warning};
    if (status == u"rejected")
        return {texts.schoolProfileStatusRejected(), u"error"_s, Kind::error};
    return {texts.schoolProfileStatusUnverified(), u"info"_s, Kind::muted};
}

} // namespace quillora::school
