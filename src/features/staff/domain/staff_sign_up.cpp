/*
 * Decides which sign-up lines each form shows, in what order, and with what text. The block and
 * sheet functions give the order; for a line, staffSignUpItem picks the raw value and
 * staffSignUpValue makes it showable. All of them are pure functions of their arguments.
 */
#include "features/staff/domain/staff_sign_up.h"

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

bool blank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

// A missing school e-mail becomes an empty string here, which a personal one that is not blank
// cannot equal, so the personal one is then shown.
bool showsPersonalEmail(const StaffSignUpDetails& details)
{
    if (blank(details.email))
        return false;
    const QString school = details.schoolEmail.value_or(QString()).trimmed().toLower();
    return details.email->trimmed().toLower() != school;
}

} // namespace

QList<StaffSignUpLine> staffSignUpBlockLines(const StaffSignUpDetails& details)
{
    using Line = StaffSignUpLine;
    QList<Line> lines {Line::name, Line::staffCode, Line::schoolCode, Line::schoolEmail};
    if (showsPersonalEmail(details))
        lines << Line::personalEmail;
    lines << Line::phone;
    if (!blank(details.roleLabel))
        lines << Line::role;
    lines << Line::department;
    return lines;
}

QList<StaffSignUpLine> staffSignUpSheetLines(const StaffSignUpDetails& details)
{
    using Line = StaffSignUpLine;
    QList<Line> lines {Line::name, Line::staffCode, Line::schoolCode, Line::schoolEmail};
    if (!blank(details.roleLabel))
        lines << Line::role;
    // No blank check here: a missing personal e-mail keeps its line, which staffSignUpValue fills
    // with "-".
    lines << Line::personalEmail << Line::phone << Line::department;
    return lines;
}

QString staffSignUpValue(const std::optional<QString>& value)
{
    return blank(value) ? u"-"_s : value->trimmed();
}

std::optional<QString> staffSignUpItem(
    const StaffSignUpDetails& details, StaffSignUpLine line, const std::optional<QString>& schoolCode)
{
    switch (line) {
    case StaffSignUpLine::name:
        return details.fullName;
    case StaffSignUpLine::staffCode:
        return details.staffCode;
    case StaffSignUpLine::schoolCode:
        return schoolCode;
    case StaffSignUpLine::schoolEmail:
        return details.schoolEmail;
    case StaffSignUpLine::personalEmail:
        return details.email;
    case StaffSignUpLine::phone:
        return details.phone;
    case StaffSignUpLine::role:
        return details.roleLabel;
    case StaffSignUpLine::department:
        return details.department;
    }
    // The switch has no default, so a compiler can warn when a new line lacks its case.
    return std::nullopt;
}

} // namespace quillora::staff
