/*
 * Checks the sign-up values field by field and builds the JSON sent for each kind of account. The
 * body builders check nothing themselves, so the fields should have passed fieldError first. The
 * school body is the account's own entries plus the result of signUpMetadata, which also serves
 * the other kinds.
 */
#include "features/sign_up/domain/sign_up_rules.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::sign_up {

namespace {

// Counts the length without surrounding white space and looks at nothing else: " a " counts as 1
// and fails a minimum of 2.
bool atLeast(const QString& text, int length)
{
    return text.trimmed().size() >= length;
}

} // namespace

// Judges whichever field it is asked about, whether or not the form shows it; kind does not affect
// the result. Callers should therefore ask only about the fields that fieldsFor lists, or a hidden
// principal's name could fail a form.
QString fieldError(Field field, auth::AccountKind kind, const SignUpValues& values, const l10n::AppLocalizations& texts)
{
    switch (field) {
    case Field::staffCode:
        return atLeast(values.staffCode, 1) ? QString() : texts.signUpValidatorStaffCode();
    case Field::studentCode:
        return atLeast(values.studentCode, 1) ? QString() : texts.signUpValidatorStudentCode();
    case Field::phone:
        return atLeast(values.phone, 6) ? QString() : texts.signUpValidatorPhone();
    case Field::dateOfBirth:
        return atLeast(values.dateOfBirth, 1) ? QString() : texts.signUpValidatorDateOfBirth();
    case Field::name:
        return atLeast(values.name, 2) ? QString() : texts.signUpValidatorName();
    case Field::email:
        return values.email.contains(u'@') ? QString() : texts.signUpValidatorEmail();
    case Field::password:
        // Measured without trimming, because the password is also sent untrimmed.
        return values.password.size() >= shortestPassword ? QString() : texts.signUpValidatorPassword();
    case Field::confirmPassword:
        // The comparison is exact, including case and spaces. Two empty values match, so an empty
        // password is reported by the password field alone.
        return values.confirmPassword == values.password ? QString() : texts.signUpValidatorConfirmPassword();
    case Field::schoolName:
        return atLeast(values.schoolName, 2) ? QString() : texts.signUpValidatorSchoolName();
    case Field::principalName:
        return atLeast(values.principalName, 2) ? QString() : texts.signUpPrincipalNameValidator();
    case Field::principalEmail:
        return values.principalEmail.contains(u'@') ? QString() : texts.signUpPrincipalEmailValidator();
    case Field::registrationNumber:
        return atLeast(values.registrationNumber, 1) ? QString() : texts.signUpValidatorRegistrationNumber();
    case Field::location:
        return atLeast(values.location, 1) ? QString() : texts.signUpValidatorLocation();
    // The two choices and the switch have no rule and yield the empty string.
    case Field::schoolRole:
    case Field::alsoPrincipal:
    case Field::orgType:
        break;
    }
    Q_UNUSED(kind);
    return {};
}

// A staff code typed as " ab12 " is sent as "AB12".
QJsonObject staffSignUpBody(const SignUpValues& values)
{
    return {{u"staff_code"_s, values.staffCode.trimmed().toUpper()}, {u"password"_s, values.password},
        {u"phone"_s, values.phone.trimmed()}};
}

// Unlike the staff code, the pupil's code keeps the case it was typed in.
QJsonObject studentSignUpBody(const SignUpValues& values)
{
    return {{u"student_code"_s, values.studentCode.trimmed()}, {u"password"_s, values.password},
        {u"date_of_birth"_s, values.dateOfBirth.trimmed()}};
}

QJsonObject schoolSignUpBody(const SignUpValues& values)
{
    QJsonObject body {{u"email"_s, values.email.trimmed()}, {u"password"_s, values.password},
        {u"full_name"_s, values.name.trimmed()}};
    const QJsonObject metadata = signUpMetadata(auth::AccountKind::school, values);
    // insert replaces an entry with the same key, so a metadata key named like one of the three
    // above would overwrite it.
    for (auto entry = metadata.constBegin(); entry != metadata.constEnd(); ++entry)
        body.insert(entry.key(), entry.value());
    return body;
}

QJsonObject signUpMetadata(auth::AccountKind kind, const SignUpValues& values)
{
    QJsonObject metadata {{u"account_kind"_s, auth::accountKindCode(kind)}};
    switch (kind) {
    case auth::AccountKind::school:
        metadata.insert(u"school_name"_s, values.schoolName.trimmed());
        metadata.insert(u"school_role"_s, values.schoolRole);
        // Only a proprietor's sign-up says whether the proprietor is also the principal, and only
        // a no adds the principal's name and e-mail. Principal details left over from an earlier
        // choice are not sent under another role.
        if (values.schoolRole == u"proprietor") {
            metadata.insert(u"also_principal"_s, values.alsoPrincipal);
            if (!values.alsoPrincipal) {
                metadata.insert(u"principal_name"_s, values.principalName.trimmed());
                metadata.insert(u"principal_email"_s, values.principalEmail.trimmed());
            }
        }
        break;
    case auth::AccountKind::organization:
        // The organization's name is read from the shared name value, which holds a person's full
        // name for other kinds.
        metadata.insert(u"org_name"_s, values.name.trimmed());
        metadata.insert(u"org_type"_s, values.orgType);
        metadata.insert(u"org_reg"_s, values.registrationNumber.trimmed());
        metadata.insert(u"org_location"_s, values.location.trimmed());
        break;
    // These kinds add nothing here and return with account_kind alone.
    case auth::AccountKind::parent:
    case auth::AccountKind::staff:
    case auth::AccountKind::student:
        break;
    }
    return metadata;
}

} // namespace quillora::sign_up
