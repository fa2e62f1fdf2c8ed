/*
 * Builds one control for each field the screen lists and keeps the two in step. Edits travel from
 * a control to the screen's setters, and refresh() carries labels, values and choices back from
 * the screen to the controls. makeItem() creates controls without their labels, so a refresh has
 * to follow a rebuild, as it does inside refresh() itself. Controls are found again by object
 * name, which ties the names given in makeItem() to the lookups in refresh(). The screen holds the
 * values, so rebuilding the controls does not lose what was typed.
 */
#include "features/sign_up/presentation/sign_up_fields.h"

#include "core/widgets/date_field.h"
#include "core/widgets/kit.h"
#include "features/sign_in/presentation/form_text_field.h"
#include "features/sign_up/domain/sign_up_rules.h"
#include "features/sign_up/presentation/kind_style.h"
#include "features/sign_up/presentation/sign_up_screen.h"
#include "l10n/app_localizations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::sign_up {

namespace {

using sign_in::FormTextField;

// The name is set when the control is made and used again in refresh() to find the text field, so
// both sides must take it from here.
QString objectNameOf(Field field)
{
    switch (field) {
    case Field::name:
        return u"name_field"_s;
    case Field::email:
        return u"email_field"_s;
    case Field::password:
        return u"password_field"_s;
    case Field::confirmPassword:
        return u"confirm_password_field"_s;
    case Field::staffCode:
        return u"staff_code_field"_s;
    case Field::studentCode:
        return u"student_code_field"_s;
    case Field::dateOfBirth:
        return u"date_of_birth_field"_s;
    case Field::phone:
        return u"phone_field"_s;
    case Field::schoolName:
        return u"school_name_field"_s;
    case Field::principalName:
        return u"principal_name_field"_s;
    case Field::principalEmail:
        return u"principal_email_field"_s;
    case Field::registrationNumber:
        return u"registration_number_field"_s;
    case Field::location:
        return u"location_field"_s;
    case Field::schoolRole:
        return u"school_role_picker"_s;
    case Field::alsoPrincipal:
        return u"also_principal_switch"_s;
    case Field::orgType:
        return u"org_type_picker"_s;
    }
    return {};
}

// Called for text fields only. The pickers and the switch are built without an icon, which is why
// their cases end in an empty name.
QString iconOf(Field field)
{
    switch (field) {
    case Field::name:
        return u"person"_s;
    case Field::email:
    case Field::principalEmail:
        return u"mail"_s;
    case Field::password:
    case Field::confirmPassword:
        return u"lock"_s;
    case Field::staffCode:
    case Field::studentCode:
        return u"badge"_s;
    case Field::dateOfBirth:
        return u"cake"_s;
    case Field::phone:
        return u"phone"_s;
    case Field::schoolName:
        return u"domain"_s;
    case Field::principalName:
        return u"person_outline"_s;
    case Field::registrationNumber:
        return u"numbers"_s;
    case Field::location:
        return u"place"_s;
    case Field::schoolRole:
    case Field::alsoPrincipal:
    case Field::orgType:
        break;
    }
    return {};
}

// The texts around one control; an empty helper means there is none to show.
struct Labels {
    QString label;
    QString helper;
};

// The kind matters for two fields: an organization gets its own label for the name, and staff gets
// a helper under the phone. The other fields read the same for whichever kind lists them.
Labels labelsOf(Field field, auth::AccountKind kind, const l10n::AppLocalizations& texts)
{
    switch (field) {
    case Field::name:
        return {
            kind == auth::AccountKind::organization ? texts.signUpFieldOrganizationName() : texts.signUpFieldFullName(),
            {}};
    case Field::email:
        return {texts.signUpFieldEmail(), {}};
    case Field::password:
        return {texts.signUpFieldPassword(), {}};
    case Field::confirmPassword:
        return {texts.signUpFieldConfirmPassword(), {}};
    case Field::staffCode:
        return {texts.signUpFieldStaffCode(), texts.signUpStaffCodeOnlyHelper()};
    case Field::studentCode:
        return {texts.signUpFieldStudentCode(), texts.signUpStudentCodeOnlyHelper()};
    case Field::dateOfBirth:
        return {texts.signUpFieldDateOfBirth(), texts.signUpStudentDobHelper()};
    case Field::phone:
        return {
            texts.signUpFieldPhone(), kind == auth::AccountKind::staff ? texts.signUpStaffPhoneHelper() : QString()};
    case Field::schoolName:
        return {texts.signUpFieldSchoolName(), {}};
    case Field::principalName:
        return {texts.signUpPrincipalName(), {}};
    case Field::principalEmail:
        return {texts.signUpPrincipalEmail(), {}};
    case Field::registrationNumber:
        return {texts.signUpFieldRegistrationNumber(), {}};
    case Field::location:
        return {texts.signUpFieldLocation(), {}};
    case Field::schoolRole:
        return {texts.signUpSchoolRoleLabel(), {}};
    case Field::alsoPrincipal:
        return {texts.signUpAlsoPrincipal(), texts.signUpAlsoPrincipalHint()};
    case Field::orgType:
        return {texts.signUpFieldOrganizationType(), {}};
    }
    return {};
}

bool isPassword(Field field)
{
    return field == Field::password || field == Field::confirmPassword;
}

// A picker: its label above a list of choices.
QWidget* makePicker(const QString& name, QComboBox*& combo)
{
    // The combo is handed back through the reference so that the caller can connect it. Label and
    // choices stay empty here because they depend on the language and are filled by refresh().
    auto* item = new QWidget;
    item->setObjectName(name);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = widgets::makeLabel({}, theme::TextStyle::bodySmall);
    label->setObjectName(u"fieldLabel"_s);
    combo = new QComboBox;
    combo->setObjectName(u"picker"_s);
    combo->setMinimumHeight(44);
    column->addWidget(label);
    column->addWidget(combo);
    return item;
}

} // namespace

SignUpFields::SignUpFields(SignUpScreen& screen, bool twoColumns, QWidget* parent)
    : TwoColumnGrid(twoColumns, parent)
    , m_screen(screen)
{
    setObjectName(u"sign_up_fields"_s);
}

// Returns the widget that takes the field's place in the grid: a picker, a switch with its hint, a
// bare text field, or a row around the date field. refresh() and validate() tell these shapes
// apart, so a new shape must be handled there too.
QWidget* SignUpFields::makeItem(Field field)
{
    if (field == Field::schoolRole || field == Field::orgType) {
        QComboBox* combo = nullptr;
        QWidget* item = makePicker(objectNameOf(field), combo);
        // activated is emitted when the user picks an entry, not when code sets the index, so
        // filling the list in refresh() does not write back to the screen.
        connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
            // The screen gets the untranslated code stored with the entry, not the label on show.
            const QString code = combo->itemData(index).toString();
            if (field == Field::schoolRole)
                m_screen.setSchoolRole(code);
            else
                m_screen.setOrgType(code);
        });
        return item;
    }
    if (field == Field::alsoPrincipal) {
        auto* item = new QWidget;
        item->setObjectName(objectNameOf(field));
        auto* column = new QVBoxLayout(item);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* toggle = new QCheckBox;
        toggle->setObjectName(u"switch"_s);
        toggle->setProperty("switch", true);
        auto* hint = widgets::makeLabel({}, theme::TextStyle::bodySmall);
        hint->setObjectName(u"fieldHelp"_s);
        hint->setWordWrap(true);
        widgets::setTone(hint, widgets::Tone::muted);
        column->addWidget(toggle);
        column->addWidget(hint);
        // Unlike activated on a combo box, toggled also fires when code changes the state, so
        // refresh() blocks signals around setChecked().
        connect(toggle, &QCheckBox::toggled, this, [this](bool on) { m_screen.setAlsoPrincipal(on); });
        return item;
    }
    // The validator ignores the text it is passed and judges the screen's values instead. That
    // works because the connection below sends edits to the screen, so that connection must stay
    // for the errors to match what was typed.
    auto* text = new FormTextField(objectNameOf(field), iconOf(field), [this, field](const QString&) {
        return m_builtKind ? fieldError(field, *m_builtKind, m_screen.values(), m_screen.texts()) : QString();
    });
    connect(text, &FormTextField::textEdited, this,
        [this, field](const QString& typed) { m_screen.setText(field, typed); });
    connect(text, &FormTextField::eyeToggled, this, [this, field] { m_screen.toggleObscured(field); });
    connect(text, &FormTextField::returnPressed, this, [this] { m_screen.submit(); });
    if (field == Field::phone)
        text->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Input hints steer an on-screen keyboard. They do not check what is typed; that is left to
    // the validator.
    if (field == Field::email || field == Field::principalEmail)
        text->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    if (field != Field::dateOfBirth)
        return text;
    // The date is typed, or picked with the button beside the field.
    auto* row = new QWidget;
    row->setObjectName(u"date_of_birth_row"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(text, 1);
    // After a pick the callback itself passes the field's text to the screen, then refreshes so
    // that the controls show the values the screen now holds.
    auto* pick = new widgets::DatePickerButton(text->lineEdit(), [this, text] {
        m_screen.setText(Field::dateOfBirth, text->text());
        refresh();
    });
    pick->setObjectName(u"date_picker_button"_s);
    line->addWidget(pick, 0, Qt::AlignVCenter);
    return row;
}

// Records what the controls are built for before making them, so the next refresh() can compare.
// Items are made in the order of m_builtFields, and refresh() relies on item i belonging to field
// i.
void SignUpFields::rebuild()
{
    m_builtKind = m_screen.kind();
    m_builtFields = m_screen.fields();
    QList<QWidget*> made;
    for (const Field field : std::as_const(m_builtFields))
        made.append(makeItem(field));
    setItems(std::move(made));
}

void SignUpFields::refresh()
{
    // The field list is compared as well as the kind, so a list that changes under the same kind
    // also leads to new controls. If both match, the existing controls are kept and only updated.
    if (m_builtKind != m_screen.kind() || m_builtFields != m_screen.fields())
        rebuild();
    // Labels depend on the kind, so without one there is nothing to fill in.
    if (!m_builtKind)
        return;
    const l10n::AppLocalizations& texts = m_screen.texts();
    const SignUpValues& values = m_screen.values();
    for (int i = 0; i < items().size(); ++i) {
        const Field field = m_builtFields[i];
        QWidget* item = items()[i];
        const Labels labels = labelsOf(field, *m_builtKind, texts);
        if (field == Field::schoolRole || field == Field::orgType) {
            item->findChild<QLabel*>(u"fieldLabel"_s)->setText(labels.label);
            auto* combo = item->findChild<QComboBox*>(u"picker"_s);
            const auto choices = field == Field::schoolRole ? schoolRoles(texts) : organizationTypes(texts);
            const QString current = field == Field::schoolRole ? values.schoolRole : values.orgType;
            // Emptying and refilling the list changes the current index, and the blocker keeps
            // those passing changes from being signalled. It lasts until the end of this pass of
            // the loop.
            const QSignalBlocker quiet(combo);
            combo->clear();
            // The choices are listed anew at each refresh so that their labels follow the
            // language.
            for (const auto& [code, label] : choices)
                combo->addItem(label, code);
            // findData() searches the codes: for a school role, proprietor gives index 1. A value
            // that matches no code gives -1, which leaves the picker with nothing selected.
            combo->setCurrentIndex(combo->findData(current));
            combo->setAccessibleName(labels.label);
            continue;
        }
        if (field == Field::alsoPrincipal) {
            auto* toggle = item->findChild<QCheckBox*>(u"switch"_s);
            // Without the blocker, setChecked() would emit toggled and send the value straight
            // back to the screen while it is being read.
            const QSignalBlocker quiet(toggle);
            toggle->setText(labels.label);
            toggle->setChecked(values.alsoPrincipal);
            item->findChild<QLabel*>(u"fieldHelp"_s)->setText(labels.helper);
            continue;
        }
        // An item that bears the field's own name is the text field itself, so the cast holds. The
        // date's item is named date_of_birth_row instead, so its field is searched for inside the
        // row.
        auto* text = item->objectName() == objectNameOf(field) ? static_cast<FormTextField*>(item)
                                                               : item->findChild<FormTextField*>(objectNameOf(field));
        text->setLabel(labels.label);
        text->setHelpText(labels.helper);
        text->setText(valueOf(values, field));
        if (isPassword(field))
            text->setPassword(m_screen.obscured(field), texts.signInShowPassword(), texts.signInHidePassword());
    }
}

// Runs the validators of the text fields and returns false if one of them fails. Pickers and the
// switch contain no FormTextField and are passed over.
bool SignUpFields::validate()
{
    bool valid = true;
    for (QWidget* item : items()) {
        auto* text = qobject_cast<FormTextField*>(item);
        if (!text)
            text = item->findChild<FormTextField*>();
        // validate() stands to the left of && so that it runs even after an earlier failure. The
        // other way round, the first invalid field would stop the later ones from being validated.
        if (text)
            valid = text->validate() && valid;
    }
    return valid;
}

} // namespace quillora::sign_up
