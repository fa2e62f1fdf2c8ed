/*
 * Links each form field to the value it edits and decides which fields a kind of account shows.
 * Both valueOf overloads go through pick, so reading and writing use the same mapping. fieldsFor
 * depends on the chosen role and the principal switch, so its list must be fetched again when
 * either changes.
 */
#include "features/sign_up/domain/sign_up_values.h"

#include <stdexcept>

namespace quillora::sign_up {

namespace {

// Values is deduced as const or non-const, and the returned reference follows it. Every return
// must name a QString, since auto& allows a single return type.
template <typename Values> auto& pick(Values& values, Field field)
{
    switch (field) {
    case Field::name:
        return values.name;
    case Field::email:
        return values.email;
    case Field::password:
        return values.password;
    case Field::confirmPassword:
        return values.confirmPassword;
    case Field::staffCode:
        return values.staffCode;
    case Field::studentCode:
        return values.studentCode;
    case Field::dateOfBirth:
        return values.dateOfBirth;
    case Field::phone:
        return values.phone;
    case Field::schoolName:
        return values.schoolName;
    case Field::principalName:
        return values.principalName;
    case Field::principalEmail:
        return values.principalEmail;
    case Field::registrationNumber:
        return values.registrationNumber;
    case Field::location:
        return values.location;
    case Field::schoolRole:
        return values.schoolRole;
    case Field::orgType:
        return values.orgType;
    case Field::alsoPrincipal:
        break;
    }
    // Reached for alsoPrincipal, which is a bool and has no text to refer to.
    throw std::invalid_argument("not a text field");
}

} // namespace

// The reference points into values, so assigning through it changes the struct, and it must not
// outlive it.
QString& valueOf(SignUpValues& values, Field field)
{
    return pick(values, field);
}

const QString& valueOf(const SignUpValues& values, Field field)
{
    return pick(values, field);
}

QList<Field> fieldsFor(auth::AccountKind kind, const SignUpValues& values)
{
    using auth::AccountKind;
    switch (kind) {
    case AccountKind::staff:
        return {Field::staffCode, Field::phone, Field::password, Field::confirmPassword};
    case AccountKind::student:
        return {Field::studentCode, Field::dateOfBirth, Field::password, Field::confirmPassword};
    case AccountKind::parent:
        return {Field::name, Field::email, Field::password, Field::confirmPassword, Field::phone};
    case AccountKind::organization:
        return {Field::name, Field::email, Field::password, Field::confirmPassword, Field::orgType,
            Field::registrationNumber, Field::location};
    case AccountKind::school: {
        // With the default role these six fields are the whole list. A proprietor gets the switch
        // as a seventh, and with the switch off the principal's two fields make nine.
        QList<Field> fields {
            Field::name, Field::email, Field::password, Field::confirmPassword, Field::schoolName, Field::schoolRole};
        if (values.schoolRole == u"proprietor") {
            fields.append(Field::alsoPrincipal);
            if (!values.alsoPrincipal)
                fields.append({Field::principalName, Field::principalEmail});
        }
        return fields;
    }
    }
    // A kind without a case above gets an empty list.
    return {};
}

} // namespace quillora::sign_up
