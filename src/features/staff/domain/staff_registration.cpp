/*
 * Covers both ends of creating a member of staff: the checks on typed text and the request body on
 * the way out, the created record or the refusal on the way back. The checks trim the text as the
 * body does, and the salary check and the body share staffSalary, so they agree on what counts as
 * an amount. appointableRoles works from the user's own roles alone. Refusal codes become
 * catalogue texts in staffCreateRefusalText.
 */
#include "features/staff/domain/staff_registration.h"

#include "features/auth/domain/staff_permissions.h"
#include "features/staff/domain/staff_import.h"
#include "l10n/app_localizations.h"
#include "l10n/more_messages.h"
#include "quillora_domain/staff/staff_roles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

// One JSON value as compact text.
QByteArray jsonText(const QJsonValue& value)
{
    // QJsonDocument takes an array or an object at the top, so the value is wrapped in an array
    // and the two brackets are cut off again: ["a"] becomes "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Appends one key and value to an object being written. The text must already start with its
// opening brace: a size of 1 means no member has been written, so no comma is needed. Members keep
// the order of the calls.
void member(QByteArray& out, const char* key, const QJsonValue& value)
{
    if (out.size() > 1)
        out += ',';
    out += jsonText(QString::fromLatin1(key)) + ':' + jsonText(value);
}

std::optional<QString> optionalText(const QJsonObject& answer, const char* key)
{
    const QJsonValue value = answer.value(QLatin1String(key));
    // A missing key and a JSON null both mean none. Any other value that is not a string throws,
    // and createdStaffOf lets the exception through to its caller.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw std::runtime_error(std::string("unexpected type of ") + key);
    return value.toString();
}

QString valueText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Numbers and booleans become their plain text; what remains, such as an object or array, is
    // shown as compact JSON.
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return QString::fromUtf8(jsonText(value));
}

} // namespace

QByteArray staffCreateBody(const StaffCreateForm& form)
{
    QByteArray out = "{";
    member(out, "school_id", form.schoolId);
    member(out, "full_name", form.fullName.trimmed());
    member(out, "role", form.role);
    member(out, "extra_roles", QJsonArray::fromStringList(form.extraRoles));
    member(out, "subject_ids", QJsonArray::fromStringList(form.subjectIds));
    member(out, "employment_type", form.employmentType);
    // Optional members are left out when blank instead of being sent as empty text.
    if (const QString email = form.email.trimmed(); !email.isEmpty())
        member(out, "email", email);
    if (const QString phone = form.phone.trimmed(); !phone.isEmpty())
        member(out, "phone", phone);
    if (form.primaryDepartmentId)
        member(out, "primary_department_id", *form.primaryDepartmentId);
    // An unreadable salary is left out just like an empty one, so staffSalaryValid has to be asked
    // beforehand to tell the two apart.
    if (const std::optional<double> salary = staffSalary(form.salary))
        member(out, "base_salary", *salary);
    return out + '}';
}

std::optional<double> staffSalary(const QString& text)
{
    return staffImportSalary(text);
}

bool staffFullNameValid(const QString& text)
{
    return text.trimmed().size() >= 2;
}

bool staffPhoneValid(const QString& text)
{
    return text.trimmed().size() >= 6;
}

bool staffEmailValid(const QString& text)
{
    static const QRegularExpression shape(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || shape.match(trimmed).hasMatch();
}

bool staffSalaryValid(const QString& text)
{
    return text.trimmed().isEmpty() || staffSalary(text).has_value();
}

QStringList appointableRoles(const QStringList& userRoles)
{
    namespace rules = domain::staff;
    if (!auth::canAdministerStaff(userRoles))
        return {};
    const bool limited = rules::isLimitedVicePrincipal(userRoles);
    const QStringList writable = rules::roleRowsWritableBy(userRoles);
    QStringList roles;
    // A role is offered when it is grantable, its rows are writable by this user and, for a
    // limited vice-principal, it is not among the roles a vice may not manage. The result keeps
    // the order of grantableRoles.
    for (const QString& role : rules::grantableRoles()) {
        if (limited && rules::rolesAViceMayNotManage().contains(role))
            continue;
        if (writable.contains(role))
            roles << role;
    }
    return roles;
}

CreatedStaff createdStaffOf(const QJsonObject& answer, const QString& typedName, const QString& typedPhone)
{
    CreatedStaff created;
    const QJsonValue name = answer.value(QLatin1String("full_name"));
    // The typed name stands in only when the answer has none. Unlike the fields below, a name of
    // another JSON type is turned into text and does not throw.
    created.fullName = name.isUndefined() || name.isNull() ? typedName.trimmed() : valueText(name);
    created.staffCode = optionalText(answer, "staff_code");
    created.schoolEmail = optionalText(answer, "school_email");
    created.personalEmail = optionalText(answer, "personal_email");
    // A missing key and a null differ here: without the key the typed phone is used, while an
    // explicit null means that no phone is recorded.
    created.phone
        = answer.contains(QLatin1String("phone")) ? optionalText(answer, "phone") : std::optional(typedPhone.trimmed());
    created.department = optionalText(answer, "department");
    return created;
}

StaffCreateRefusal staffCreateRefusalOf(const QJsonObject& body, bool answeredJson)
{
    StaffCreateRefusal refusal;
    // Without a JSON answer there is nothing to read, so the refusal keeps its defaults.
    if (!answeredJson)
        return refusal;
    // "message" is preferred to "error". The first that is present and not null ends the search,
    // even if its text is empty.
    for (const char* key : {"message", "error"}) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull()) {
            refusal.message = valueText(value);
            break;
        }
    }
    // toString gives an empty text for a missing or non-string field, so the flag is then false.
    refusal.onEmail = body.value(QLatin1String("field")).toString() == u"email"_s;
    return refusal;
}

QString staffCreateRefusalText(const std::optional<QString>& code, const l10n::AppLocalizations& texts)
{
    // Codes are compared after trimming but with their case kept. A missing, blank or unlisted
    // code falls through to the general failure text at the end.
    const QString given = code.value_or(QString()).trimmed();
    if (given == u"email_taken")
        return texts.addStaffErrorEmailTaken();
    if (given == u"pay_forbidden")
        return l10n::addStaffPayNotGiven(texts);
    if (given == u"forbidden" || given == u"invalid_role")
        return texts.addStaffErrorRoleNotGiven();
    if (given == u"invalid_email")
        return texts.addStaffEmailInvalid();
    if (given == u"missing_name")
        return texts.addStaffFullNameError();
    if (given == u"phone_required")
        return texts.addStaffPhoneRequired();
    if (given == u"invalid_salary")
        return texts.addStaffErrorSalary();
    if (given == u"unknown_department" || given == u"unknown_subject")
        return texts.addStaffErrorGone();
    return texts.addStaffCreateFailed();
}

} // namespace quillora::staff
