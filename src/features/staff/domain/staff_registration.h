#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::staff {

// What the registration form sends.
struct StaffCreateForm {
    QString fullName;
    QString email;
    QString phone;
    QString salary;
    QString role;
    QStringList extraRoles; // in the order last chosen
    QStringList subjectIds; // in the order last chosen
    QString employmentType;
    std::optional<QString> primaryDepartmentId;
    QString schoolId;
};

// The body of POST /staff/create as compact JSON text with its members in this order: "school_id", "full_name"
// (trimmed), "role", "extra_roles", "subject_ids", "employment_type", then "email" and "phone" (trimmed) only when
// not empty, "primary_department_id" only when a department is chosen, "base_salary" only when the trimmed salary
// reads as a number (staffSalary).
[[nodiscard]] QByteArray staffCreateBody(const StaffCreateForm& form);

// The salary typed: a plain decimal number with a point ("125000.50"); none for anything else ("12,5",
// "125,000", blank).
[[nodiscard]] std::optional<double> staffSalary(const QString& text);

// The form's checks (each on the trimmed text).
[[nodiscard]] bool staffFullNameValid(const QString& text); // at least 2 characters
[[nodiscard]] bool staffPhoneValid(const QString& text); // at least 6 characters
[[nodiscard]] bool staffEmailValid(const QString& text); // empty, or one "@" with a dot after it, no blanks
[[nodiscard]] bool staffSalaryValid(const QString& text); // empty, or staffSalary gives a number

// The roles a user may appoint on registration, in the screens' order: of the nine grantable roles, those that the
// user administering staff may give (all for a head, accountant or IT officer; a vice-principal without a head role
// not principal, vice_principal, proprietor, accountant or secretary), and of them only those the user's roles may
// write as role rows, as the service checks on every registration.
[[nodiscard]] QStringList appointableRoles(const QStringList& userRoles);

// What the service answered for a new member: missing members fall back to the typed name and phone. Throws
// std::runtime_error for a member of the wrong type.
struct CreatedStaff {
    QString fullName;
    std::optional<QString> staffCode;
    std::optional<QString> schoolEmail;
    std::optional<QString> personalEmail;
    std::optional<QString> phone;
    std::optional<QString> department;
};
[[nodiscard]] CreatedStaff createdStaffOf(
    const QJsonObject& answer, const QString& typedName, const QString& typedPhone);

// A refusal as the form shows it: the body's "message", else its "error", as text; none when the body has
// neither (the caller's default applies); and whether its "field" is "email".
struct StaffCreateRefusal {
    std::optional<QString> message;
    bool onEmail = false;
};
[[nodiscard]] StaffCreateRefusal staffCreateRefusalOf(const QJsonObject& body, bool answeredJson);

// The text a refusal of "/staff/create" shows for the code it carries: each code the service answers has its
// catalogue text; any other code, or none, the form's "Could not create the staff account.".
[[nodiscard]] QString staffCreateRefusalText(const std::optional<QString>& code, const l10n::AppLocalizations& texts);

} // namespace quillora::staff
