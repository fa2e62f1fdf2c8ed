#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillora::staff {

// What a member of staff needs to claim their account: the staff code they sign up with and what the school
// recorded about them. The school code is the active school's, so it is not here. Every item but the name may be
// missing.
struct StaffSignUpDetails {
    QString fullName;
    std::optional<QString> staffCode;
    std::optional<QString> schoolEmail;
    std::optional<QString> email; // the person's own address
    std::optional<QString> phone; // confirms who they are when they claim the account
    std::optional<QString> department; // the name of the primary department
    std::optional<QString> roleLabel; // already in the language shown

    friend bool operator==(const StaffSignUpDetails&, const StaffSignUpDetails&) = default;
};

// The lines of the sign-up details, each a label and a value.
enum class StaffSignUpLine { name, staffCode, schoolCode, schoolEmail, personalEmail, phone, role, department };

// The lines of the on-screen block: name, staff code, school code, school e-mail, the personal e-mail only when it
// is not blank and differs (trimmed, ignoring case) from the school e-mail, phone, the role only when its label is
// not blank, department.
[[nodiscard]] QList<StaffSignUpLine> staffSignUpBlockLines(const StaffSignUpDetails& details);
// The lines of the printed sheet: name, staff code, school code, school e-mail, the role only when its label is not
// blank, then always the personal e-mail, phone and department.
[[nodiscard]] QList<StaffSignUpLine> staffSignUpSheetLines(const StaffSignUpDetails& details);

// The value of a line as both forms show it: trimmed, "-" for a missing or blank value. The school code is given
// by the caller.
[[nodiscard]] QString staffSignUpValue(const std::optional<QString>& value);
[[nodiscard]] std::optional<QString> staffSignUpItem(
    const StaffSignUpDetails& details, StaffSignUpLine line, const std::optional<QString>& schoolCode);

} // namespace quillora::staff
