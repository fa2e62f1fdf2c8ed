/*
 * Edits one staff record: it loads the choices and stored employment values, builds the form the
 * viewer's roles allow, checks the input and writes the changes. The constructor shows a spinner
 * and starts load, which calls build once its four reads succeed; save is usable only after that.
 * Fields the viewer may not edit are not created, so their pointers stay null and validate tests
 * for this. Both asynchronous steps hold the page through a QPointer, because it can be destroyed
 * while they wait. The signal closed carries true after a completed save and false for the back
 * button.
 */
#include "features/staff/presentation/staff_editor_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "features/auth/domain/staff_permissions.h"
#include "features/auth/presentation/current_person.h"
#include "features/staff/domain/staff_role_label.h"
#include "features/staff/presentation/staff_detail_page_parts.h"
#include "features/staff/presentation/staff_providers.h"
#include "features/staff/presentation/subject_selector.h"
#include "quillora_domain/staff/staff_roles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

// Each entry shows its label and carries the stored code as data, which is what save reads back. A
// current value that is not among the options gives index -1 from findData, raised to 0, so the
// first option is selected.
QComboBox* picker(
    const QList<std::pair<QString, QString>>& options, const QString& current, const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const auto& [value, label] : options)
        box->addItem(label, value);
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    return widgets::makeLabel(text, theme::TextStyle::labelLarge, parent);
}

// Starts hidden, so it takes no room in the form until showError gives it a text.
QLabel* errorLabel(const QString& name, QWidget* parent)
{
    auto* label = widgets::makeLabel({}, theme::TextStyle::bodySmall, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    widgets::setTone(label, widgets::Tone::error);
    label->hide();
    return label;
}

// The text alone decides visibility: an empty one clears the message and hides the label.
void showError(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// A key missing from the employment map yields an invalid variant and so no value, while an empty
// but non-null string stays an empty string.
std::optional<QString> textOf(const QVariant& value)
{
    return value.isNull() || !value.isValid() ? std::nullopt : std::optional(value.toString());
}

} // namespace

// Uses a plain decimal point and no grouping, whatever the user's locale, so salaryFromField can
// read it back. Fifteen significant digits may drop the last bits of a double, which is why save
// compares texts before it takes a new amount.
QString salaryFieldText(const std::optional<double>& salary)
{
    return salary ? QString::number(*salary, 'g', 15) : QString();
}

// The outer optional says whether the text was readable, the inner one whether there is an amount.
// Blank text gives a present outer value with nothing inside, meaning no salary; "abc" gives an
// empty outer value.
std::optional<std::optional<double>> salaryFromField(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::optional<double>();
    bool ok = false;
    double value = QLocale::c().toDouble(trimmed, &ok);
    // A second try reads a comma as the decimal point: "1250,5" fails at first and then gives
    // 1250.5.
    if (!ok)
        value = QLocale::c().toDouble(QString(trimmed).replace(u',', u'.'), &ok);
    // The number parser also accepts words such as "inf" and "nan", which are no amounts.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::optional<double>(value);
}

EditStaffPage::EditStaffPage(QString schoolId, StaffDetail detail, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_detail(std::move(detail))
{
    setObjectName(u"staffEditorPage"_s);
    // Roles, the proprietor flag and the viewer's person are read once here for building the form.
    // A flag that has no value yet counts as false, and an unknown person as none.
    state::ProviderScope& scope = state::scopeFor(parent ? parent : this);
    m_roles = scope.read(auth::activeRolesProvider);
    const auto separate = scope.read(auth::separateProprietorProvider);
    m_separateProprietor = separate.hasValue() && separate.value();
    const auto person = scope.read(auth::currentPersonIdProvider);
    m_myPersonId = person.hasValue() ? person.value() : std::nullopt;
    // Starts with all the roles held, including those that get no chip because the viewer may not
    // grant them. The chips change only their own entry, so the set stays the full picture for the
    // teaching check in save.
    m_chosenRoles = QSet<QString>(m_detail.roles.begin(), m_detail.roles.end());
    m_initialSalary = salaryFieldText(m_detail.baseSalary);

    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 4);
    auto* back = new QToolButton(this);
    back->setObjectName(u"staffEditBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // Leaving is ignored while a save runs, so its result still finds the page to report to.
    connect(back, &QToolButton::clicked, this, [this] {
        if (!m_saving)
            Q_EMIT closed(false);
    });
    bar->addWidget(back);
    auto* title = widgets::makeLabel(texts.staffEditTitle(m_detail.fullName), theme::TextStyle::titleLarge, this);
    title->setObjectName(u"staffEditTitle"_s);
    bar->addWidget(title, 1);
    m_save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled, this);
    m_save->setObjectName(u"staff_edit_save"_s);
    m_save->setIcon(theme::Icon::icon(u"check"_s, theme::ColorRole::onPrimary));
    m_save->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &EditStaffPage::save);
    // Measured on the parent's window, since the page has no final size yet; without a parent 1000
    // is assumed. Below 600 the save button goes under the body at the bottom instead of into the
    // title bar.
    const bool narrow = (parent && parent->window() ? parent->window()->width() : 1000) < 600;
    if (!narrow)
        bar->addWidget(m_save);
    column->addLayout(bar);
    m_body = new QWidget(this);
    auto* loading = new QVBoxLayout(m_body);
    auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, m_body);
    spinner->setObjectName(u"staffEditLoading"_s);
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    column->addWidget(m_body, 1);
    if (narrow) {
        m_save->setFixedHeight(52);
        column->addWidget(m_save);
    }
    // Comes last because loading reports into the body and ends by enabling the save button, so
    // both must exist.
    load();
}

EditStaffPage::~EditStaffPage() = default;

void EditStaffPage::load()
{
    // The page pointer is a coroutine parameter and not a capture: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    async::run(
        [](QPointer<EditStaffPage> self) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(staffRepositoryProvider);
            // Copied before the first wait, since the page may be gone when the later queries need
            // them.
            const QString schoolId = self->m_schoolId;
            const QString personId = self->m_detail.id;
            try {
                auto departments = co_await repository->departments(schoolId);
                auto subjects = co_await repository->allSubjects(schoolId);
                auto taught = co_await repository->subjectsOf(personId, schoolId);
                auto employment = co_await repository->employment(personId, schoolId);
                // The results stay in local variables until all four reads have succeeded, so a
                // failure leaves no half-filled page. The pointer is tested before the first
                // member is touched again.
                if (!self)
                    co_return;
                self->m_departments = std::move(departments);
                self->m_allSubjects = std::move(subjects);
                self->m_subjects.unite(taught);
                self->m_employment = std::move(employment);
            } catch (const std::exception& error) {
                if (!self)
                    co_return;
                auto* failed
                    = widgets::makeLabel(widgets::uiTexts().recordActionFailed(QString::fromUtf8(error.what())),
                        theme::TextStyle::bodyMedium, self->m_body);
                failed->setObjectName(u"staffEditLoadFailed"_s);
                failed->setWordWrap(true);
                widgets::setTone(failed, widgets::Tone::error);
                self->m_body->layout()->addWidget(failed);
                co_return;
            }
            // Cleared only on this successful path; until then save returns at once and setSaving
            // keeps the button disabled.
            self->m_loading = false;
            self->build();
        }(QPointer<EditStaffPage>(this)),
        u"staff editor"_s);
}

// Creates only the parts the viewer may change and replaces the spinner with them. The cards are
// made without a parent and get one from the fill functions at the end, so each card must reach
// the left or right list.
void EditStaffPage::build()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const bool canEdit = auth::canAdministerStaff(m_roles, m_separateProprietor)
        && auth::canEditStaffRecord(m_roles, m_detail.id, m_detail.roles, m_myPersonId);
    const QStringList grantable = auth::grantableRolesFor(m_roles, m_separateProprietor);
    const bool pay = auth::canSeeStaffPay(m_roles);

    auto* header = widgets::makeLabel(m_detail.staffCode.value_or(QString()), theme::TextStyle::bodyMedium);
    header->setObjectName(u"staffEditCode"_s);
    widgets::setTone(header, widgets::Tone::muted);
    QList<QWidget*> left;
    QList<QWidget*> right;
    if (canEdit) {
        auto* person = new StaffSection(texts.staffEditSectionPerson());
        person->setObjectName(u"staffEditPerson"_s);
        person->body()->addWidget(fieldLabel(texts.staffFullNameLabel(), person));
        m_name = new QLineEdit(m_detail.fullName, person);
        m_name->setObjectName(u"staff_edit_name"_s);
        person->body()->addWidget(m_name);
        m_nameError = errorLabel(u"staffEditNameError"_s, person);
        person->body()->addWidget(m_nameError);
        person->body()->addWidget(fieldLabel(texts.staffPhoneLabel(), person));
        m_phone = new QLineEdit(m_employment.value(u"phone"_s).toString(), person);
        m_phone->setObjectName(u"staff_edit_phone"_s);
        m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        person->body()->addWidget(m_phone);
        auto* help = widgets::makeLabel(&widgets::UiTexts::staffPhoneHelper, theme::TextStyle::bodySmall, person);
        help->setWordWrap(true);
        widgets::setTone(help, widgets::Tone::muted);
        person->body()->addWidget(help);
        auto* loginNote
            = widgets::makeLabel(&widgets::UiTexts::staffEditLoginNote, theme::TextStyle::bodySmall, person);
        loginNote->setWordWrap(true);
        person->body()->addWidget(loginNote);
        left << person;

        auto* employment = new StaffSection(texts.staffEditSectionEmployment());
        employment->setObjectName(u"staffEditEmployment"_s);
        employment->body()->addWidget(fieldLabel(texts.staffEmploymentTypeLabel(), employment));
        m_type = picker(
            {{u"full_time"_s, texts.staffEmploymentFullTime()}, {u"part_time"_s, texts.staffEmploymentPartTime()},
                {u"contract"_s, texts.staffEmploymentContract()}, {u"support"_s, texts.staffEmploymentSupport()}},
            m_detail.employmentType.value_or(u"full_time"_s), u"staffEditType"_s, employment);
        employment->body()->addWidget(m_type);
        employment->body()->addWidget(fieldLabel(texts.staffPrimaryDepartmentLabel(), employment));
        // The empty code stands for no department; save turns it back into an absent value.
        QList<std::pair<QString, QString>> departments {{QString(), texts.staffDepartmentNone()}};
        for (const DepartmentChoice& department : m_departments)
            departments.append({department.id, department.name});
        m_department = picker(
            departments, m_detail.primaryDepartmentId.value_or(QString()), u"staffEditDepartment"_s, employment);
        employment->body()->addWidget(m_department);
        // Without the right to see pay there is no salary field, and save then passes on the
        // stored amount.
        if (pay) {
            employment->body()->addWidget(fieldLabel(texts.staffMonthlySalaryLabel(), employment));
            m_salary = new QLineEdit(m_initialSalary, employment);
            m_salary->setObjectName(u"staffEditSalary"_s);
            m_salary->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            employment->body()->addWidget(m_salary);
            m_salaryError = errorLabel(u"staffEditSalaryError"_s, employment);
            employment->body()->addWidget(m_salaryError);
        }
        employment->body()->addWidget(fieldLabel(texts.staffStatusLabel(), employment));
        m_status = picker({{u"active"_s, texts.staffStatusActive()}, {u"suspended"_s, texts.staffStatusSuspended()},
                              {u"terminated"_s, texts.staffStatusTerminated()}},
            m_detail.status.value_or(u"active"_s), u"staffEditStatus"_s, employment);
        employment->body()->addWidget(m_status);
        left << employment;
    }
    // The card has two independent halves: role chips for whoever can grant something, and the
    // subjects for whoever can edit the record. Either one is reason enough to show it.
    if (!grantable.isEmpty() || canEdit) {
        auto* rolesCard = new StaffSection(texts.staffEditSectionRoles());
        rolesCard->setObjectName(u"staffEditRoles"_s);
        if (!grantable.isEmpty()) {
            rolesCard->body()->addWidget(fieldLabel(texts.staffRolesAndPrivileges(), rolesCard));
            auto* chips = new QWidget(rolesCard);
            auto* wrap = new widgets::WrapLayout(chips);
            // The chips follow this list and not the order of the viewer's grantable roles, so
            // their sequence does not depend on who looks.
            const QStringList order = QStringList {u"principal"_s} + domain::staff::grantableRoles();
            for (const QString& role : order) {
                if (!grantable.contains(role))
                    continue;
                auto* chip = widgets::makeButton(staffRoleLabel(texts, role), widgets::ButtonVariant::outlined, chips);
                chip->setObjectName(u"staffRoleToggle"_s);
                chip->setProperty("role", role);
                chip->setCheckable(true);
                chip->setChecked(m_chosenRoles.contains(role));
                // Connected after setChecked, so setting the initial state does not run the
                // handler.
                connect(chip, &QPushButton::toggled, this, [this, role](bool on) {
                    if (on)
                        m_chosenRoles.insert(role);
                    else
                        m_chosenRoles.remove(role);
                });
                wrap->addWidget(chip);
            }
            rolesCard->body()->addWidget(chips);
        }
        if (canEdit) {
            // The callback uses m_subjectError and m_selector, which are assigned only after the
            // selector's constructor returns, so it must not be invoked during construction.
            m_selector = new SubjectSelector(
                m_allSubjects, m_subjects,
                [this](QSet<QString> chosen) {
                    m_subjects = std::move(chosen);
                    showError(m_subjectError, {});
                    m_selector->setSelected(m_subjects);
                },
                rolesCard);
            rolesCard->body()->addWidget(m_selector);
            m_subjectError = errorLabel(u"staffEditSubjectError"_s, rolesCard);
            rolesCard->body()->addWidget(m_subjectError);
        }
        right << rolesCard;
    }
    QWidget* old = m_body;
    m_body = new QWidget(this);
    m_body->setObjectName(u"staffEditBody"_s);
    // The layout is picked once, from the page's width at the moment loading finishes.
    if (width() >= 900)
        fillStaffDetailWide(m_body, header, left, right);
    else
        fillStaffDetailMobile(m_body, header, left + right);
    // Swapping in place keeps the body between the title bar and, on a narrow window, the save
    // button. The old body must still be in the layout for this, so it is deleted afterwards.
    static_cast<QVBoxLayout*>(layout())->replaceWidget(old, m_body);
    old->deleteLater();
    m_save->setEnabled(true);
}

// Blocks the save button and, through m_saving, the back button and a second save. The loading
// state is part of the test so that ending a save cannot enable a form that was never built.
void EditStaffPage::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving && !m_loading);
}

// Checks both fields without stopping at the first error, so the user sees both messages at once.
// A field that was not created counts as valid.
bool EditStaffPage::validate()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    bool valid = true;
    if (m_name) {
        // Outer spaces do not count: " A " has one character left and is refused, "Al" passes.
        const bool named = m_name->text().trimmed().size() >= 2;
        showError(m_nameError, named ? QString() : texts.staffFullNameError());
        valid = valid && named;
    }
    if (m_salary) {
        // A blank field is valid here, because salaryFromField returns a present value that means
        // no amount.
        const bool amount = salaryFromField(m_salary->text()).has_value();
        showError(m_salaryError, amount ? QString() : texts.staffAmountError());
        valid = valid && amount;
    }
    return valid;
}

void EditStaffPage::save()
{
    // Passing validate also guarantees that a salary text is readable, which the dereference of
    // salaryFromField further down relies on.
    if (m_loading || m_saving || !validate())
        return;
    state::ProviderScope& scope = state::scopeFor(this);
    // The roles are read again because they can change while the form is open. If the right to
    // edit was lost meanwhile, the person, employment and subject writes are skipped.
    m_roles = scope.read(auth::activeRolesProvider);
    const auto separate = scope.read(auth::separateProprietorProvider);
    m_separateProprietor = separate.hasValue() && separate.value();
    const bool canEdit = auth::canAdministerStaff(m_roles, m_separateProprietor)
        && auth::canEditStaffRecord(m_roles, m_detail.id, m_detail.roles, m_myPersonId);
    const QStringList grantable = auth::grantableRolesFor(m_roles, m_separateProprietor);
    // Whoever teaches needs at least one subject. The check looks at the chosen roles, not the
    // stored ones, so ticking a teaching role on a record without subjects is stopped here, before
    // the page is locked for saving.
    if (canEdit && auth::anyTeaches(m_chosenRoles) && m_subjects.isEmpty()) {
        if (m_subjectError)
            showError(m_subjectError, widgets::uiTexts().staffEditSubjectRequired());
        return;
    }
    setSaving(true);
    if (m_subjectError)
        showError(m_subjectError, {});
    // Holds copies of everything the writes need, so they can run to the end without the page or
    // its widgets.
    struct Plan {
        QString schoolId;
        StaffDetail detail;
        bool canEdit;
        QStringList grantable;
        bool pay;
        QString name;
        QString phone;
        EmploymentChange employment;
        QSet<QString> subjects;
        QSet<QString> roles;
    };
    // The three empty initialisers are the name, phone and employment, which are filled below only
    // for a viewer who can edit.
    Plan plan {
        m_schoolId, m_detail, canEdit, grantable, auth::canSeeStaffPay(m_roles), {}, {}, {}, m_subjects, m_chosenRoles};
    if (canEdit) {
        plan.name = m_name->text();
        plan.phone = m_phone->text();
        plan.employment.employmentType = m_type->currentData().toString();
        if (plan.employment.employmentType.isEmpty())
            plan.employment.employmentType = u"full_time"_s;
        // The form has no fields for these two, so they are handed back as loaded, because the
        // change carries the whole employment and not just the edited parts.
        plan.employment.jobTitle = textOf(m_employment.value(u"job_title"_s));
        plan.employment.department = textOf(m_employment.value(u"department"_s));
        const QString department = m_department->currentData().toString();
        plan.employment.primaryDepartmentId = department.isEmpty() ? std::nullopt : std::optional(department);
        // An untouched field keeps the stored amount exactly.
        if (m_salary && m_salary->text() != m_initialSalary)
            plan.employment.baseSalary = *salaryFromField(m_salary->text());
        else
            plan.employment.baseSalary = m_detail.baseSalary;
        plan.employment.status = m_status->currentData().toString();
        if (plan.employment.status.isEmpty())
            plan.employment.status = u"active"_s;
    }
    async::run(
        [](QPointer<EditStaffPage> self, Plan plan) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(staffRepositoryProvider);
            try {
                // The writes run one after another, and an exception skips those that follow.
                // Earlier ones are not undone here, and a new attempt compares with the same
                // m_detail again.
                if (plan.canEdit) {
                    // Compared without outer spaces, so padding alone does not cause a rename.
                    if (plan.name.trimmed() != plan.detail.fullName)
                        co_await repository->setPersonName(plan.name, plan.detail.id);
                    co_await repository->setPersonPhone(plan.detail.id, plan.phone);
                    co_await repository->setEmployment(plan.schoolId, plan.detail.id, plan.employment, plan.pay);
                    co_await repository->setSubjects(plan.detail.id, plan.schoolId, plan.subjects);
                }
                // Only roles the viewer may grant are looked at, and only differences are written.
                // With A and B grantable, A held and just B chosen, A is withdrawn and then B is
                // granted.
                for (const QString& role : plan.grantable) {
                    const bool wanted = plan.roles.contains(role);
                    if (wanted != plan.detail.roles.contains(role))
                        co_await repository->setRole(plan.schoolId, plan.detail.id, role, wanted);
                }
            } catch (const std::exception& error) {
                if (!self)
                    co_return;
                // Unlocks the form with its entries intact, so the user can try again.
                self->setSaving(false);
                widgets::showTransientMessage(
                    self, widgets::uiTexts().staffEditFailed(QString::fromUtf8(error.what())));
                co_return;
            }
            // The page stays locked on success, so no second save can start before its owner
            // reacts to the signal.
            if (self)
                Q_EMIT self->closed(true);
        }(QPointer<EditStaffPage>(this), std::move(plan)),
        u"staff editor"_s);
}

} // namespace quillora::staff
