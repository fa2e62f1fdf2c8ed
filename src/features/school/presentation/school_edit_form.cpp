/*
 * Holds the text fields of the school editor and arranges them into titled sections. The
 * constructor makes the edits and their message labels under the owner widget, and
 * schoolEditSections() later moves them into the cells of a layout. The form keeps plain pointers
 * and deletes nothing: the widgets belong to whichever parent they have at the time. Before a
 * save, validate() refreshes the messages and details() then reads the texts out. The Field
 * enumerators index both lists, so the order in which the constructor fills them matters.
 */
#include "features/school/presentation/school_edit_form.h"

#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/school/presentation/branding_picker_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::school {

namespace {

// Gives the texts of the language in use at the call. The labels made from them here are plain
// strings, so a change of language needs the sections built again.
const l10n::AppLocalizations& formTexts()
{
    return widgets::uiTexts();
}

QString trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed();
}

} // namespace

SchoolEditForm::SchoolEditForm(const SchoolView& school, QWidget* owner)
{
    // A missing phone and an empty one both fall back to the principal's. Left as it is, that
    // number is then sent by details() as the school's own phone.
    const QString schoolPhone
        = school.phone && !school.phone->isEmpty() ? *school.phone : school.principalPhone.value_or(QString());
    // The values and the names below must follow the order of SchoolEditForm::Field, since
    // position i in both becomes field i.
    const QString values[] = {school.name, school.shortName.value_or(QString()), school.country.value_or(QString()),
        school.region.value_or(QString()), school.city.value_or(QString()), school.address.value_or(QString()),
        schoolPhone, school.email.value_or(QString()), school.principalName.value_or(QString()),
        school.principalPhone.value_or(QString())};
    const char* names[] = {"name", "shortName", "country", "region", "city", "address", "phone", "email",
        "principalName", "principalPhone"};
    for (int i = 0; i < count; ++i) {
        auto* edit = new QLineEdit(values[i], owner);
        edit->setObjectName(u"schoolEdit_"_s + QLatin1String(names[i]));
        m_fields.append(edit);
        QLabel* message = widgets::makeLabel({}, theme::TextStyle::bodySmall, owner);
        message->setObjectName(u"schoolEditMessage_"_s + QLatin1String(names[i]));
        widgets::setTone(message, widgets::Tone::error);
        message->hide();
        m_messages.append(message);
    }
    m_fields[phone]->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_fields[principalPhone]->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_fields[email]->setInputMethodHints(Qt::ImhEmailCharactersOnly);
}

// Goes through every field without stopping at the first problem, so that one call shows all the
// messages and clears those of fields put right since. It is const because the widgets change, not
// the lists that point to them.
bool SchoolEditForm::validate() const
{
    static const QRegularExpression emailPattern(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    bool valid = true;
    for (int i = 0; i < count; ++i) {
        QString problem;
        const QString value = trimmed(m_fields[i]);
        // The value is already trimmed, so a name made of spaces counts as empty.
        if ((i == name || i == phone) && value.isEmpty())
            problem = formTexts().commonRequired();
        else if (i == email && !value.isEmpty() && !emailPattern.match(value).hasMatch())
            problem = formTexts().schoolEditInvalidEmail();
        m_messages[i]->setText(problem);
        m_messages[i]->setVisible(!problem.isEmpty());
        valid = valid && problem.isEmpty();
    }
    return valid;
}

// Does not check anything itself, so validate() has to come first. An optional field left blank is
// passed on as an empty text.
KycDetails SchoolEditForm::details(const QString& schoolId) const
{
    KycDetails details;
    details.schoolId = schoolId;
    details.name = trimmed(m_fields[name]);
    details.shortName = trimmed(m_fields[shortName]);
    details.phone = trimmed(m_fields[phone]);
    details.email = trimmed(m_fields[email]);
    details.country = trimmed(m_fields[country]);
    details.region = trimmed(m_fields[region]);
    details.city = trimmed(m_fields[city]);
    details.address = trimmed(m_fields[address]);
    details.principalName = trimmed(m_fields[principalName]);
    details.principalPhone = trimmed(m_fields[principalPhone]);
    return details;
}

// Can be called again for the same form: each call makes new cells and moves the same edits into
// them, so what the user has typed survives a change of layout. props.form must not be null.
QList<SchoolEditSection> schoolEditSections(const SchoolEditProps& props, QWidget* parent)
{
    SchoolEditForm& form = *props.form;
    const auto box = [&](SchoolEditForm::Field field, const QString& label, const QString& help = {}) {
        auto* cell = new QWidget(parent);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(widgets::makeLabel(label, theme::TextStyle::labelMedium, cell));
        QLineEdit* edit = form.field(field);
        // Moving the edit to the new cell also takes it away from an earlier one, which can then
        // be deleted without destroying the field.
        edit->setParent(cell);
        // The visible label is a separate widget with no link to the edit, so a screen reader gets
        // the field's name from here.
        edit->setAccessibleName(label);
        column->addWidget(edit);
        if (!help.isEmpty()) {
            QLabel* hint = widgets::makeLabel(help, theme::TextStyle::bodySmall, cell);
            hint->setWordWrap(true);
            widgets::setTone(hint, widgets::Tone::muted);
            column->addWidget(hint);
        }
        form.message(field)->setParent(cell);
        column->addWidget(form.message(field));
        return cell;
    };
    using F = SchoolEditForm;
    // The badge tile stands outside the form: details() carries no badge, so saving the texts does
    // not send it.
    auto* badge = new BrandingPickerTile(props.school.id, u"badge"_s, formTexts().schoolBadgeTitle(),
        formTexts().schoolBadgeHint(), props.school.badgePath, false, 72, 72, parent);
    return {
        {formTexts().schoolEditSectionIdentity(), u"school"_s, formTexts().schoolEditLetterheadHint(),
            {box(F::name, formTexts().schoolEditName()),
                box(F::shortName, formTexts().schoolProfileShortNameLabel(),
                    formTexts().schoolProfileShortNameHelper()),
                badge}},
        {formTexts().schoolEditSectionLocation(), u"place"_s, {},
            {box(F::address, formTexts().schoolEditStreet()), box(F::city, formTexts().kycFieldCity()),
                box(F::region, formTexts().kycFieldRegion()), box(F::country, formTexts().kycFieldCountry())}},
        {formTexts().schoolEditSectionContact(), u"phone"_s, {},
            {box(F::phone, formTexts().schoolEditPhone()), box(F::email, formTexts().schoolEditEmail())}},
        {formTexts().schoolEditSectionPrincipal(), u"person"_s, {},
            {box(F::principalName, formTexts().kycFieldPrincipalName()),
                box(F::principalPhone, formTexts().kycFieldPrincipalPhone())}},
    };
}

QWidget* makeSectionHeader(const SchoolEditSection& section, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(new widgets::IconView(section.icon, 20, theme::ColorRole::primary, header));
    line->addWidget(widgets::makeLabel(section.title, theme::TextStyle::titleMedium, header), 1);
    column->addLayout(line);
    // Without a description no label is added, so the header does not keep an empty line and its
    // spacing.
    if (!section.description.isEmpty()) {
        QLabel* description = widgets::makeLabel(section.description, theme::TextStyle::bodySmall, header);
        description->setWordWrap(true);
        widgets::setTone(description, widgets::Tone::muted);
        column->addWidget(description);
    }
    return header;
}

} // namespace quillora::school
