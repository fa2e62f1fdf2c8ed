/*
 * Shows the form that creates a staff account and sends it to the product service. The constructor
 * lays out the fixed fields once, while the pickers that depend on roles, departments and subjects
 * are rebuilt as a block from the page's members, so a choice has to be stored before the block is
 * rebuilt. Submitting validates, marks the page busy and posts the form; a refusal returns to the
 * form, and a success shows the sign-up details, emits created and deletes the page. Loading and
 * submitting are coroutines that can outlive the page, so both check a QPointer after waiting and
 * before touching members.
 */
#include "features/staff/presentation/staff_registration_page.h"

#include "core/async/run.h"
#include "core/async/timeout.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/multi_select_field.h"
#include "core/widgets/page_column.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/sticky_form_actions.h"
#include "features/auth/domain/staff_permissions.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/staff/domain/staff_role_label.h"
#include "features/staff/presentation/staff_providers.h"
#include "features/staff/presentation/staff_sign_up_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

const QString kRegistrationContext = u"staff registration"_s;

// Measures the window and not the page, so a narrow page inside a large window still counts as
// desktop. Either limit is enough: a window of 800 by 500 is mobile because 500 is below 520.
bool mobileShape(const QWidget* page)
{
    const QWidget* window = page->window();
    return window->width() < 600 || window->height() < 520;
}

// Equal stretch gives both widgets half the width, and top alignment keeps the fields level when
// one grows taller, for instance by showing an error below it.
QWidget* sideBySide(QWidget* first, QWidget* second, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(first, 1, Qt::AlignTop);
    layout->addWidget(second, 1, Qt::AlignTop);
    return row;
}

// A subject "Maths" with levels "S1" and "S2" reads "Maths | S1, S2"; without levels the name
// stands alone, with no trailing separator.
QString subjectLabel(const SubjectChoice& subject)
{
    return subject.levels.isEmpty() ? subject.name : subject.name + u" | "_s + subject.levels.join(u", "_s);
}

// The codes are what the form stores and sends, and only the labels depend on the language. That
// is why the list can be made again after a language change without losing the choice.
QList<widgets::PickerOption<QString>> employmentTypes()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return {{u"full_time"_s, texts.addStaffEmploymentFullTime(), {}, {}},
        {u"part_time"_s, texts.addStaffEmploymentPartTime(), {}, {}},
        {u"contract"_s, texts.addStaffEmploymentContract(), {}, {}}};
}

} // namespace

// Order matters in here: the container for the pickers and the salary field must exist before the
// role watch and the language callback are set up, since those use them.
AddTeacherPage::AddTeacherPage(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"addTeacherPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(this);
    back->setObjectName(u"addTeacherBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // Leaving is ignored while a request is running, so the page stays to show the outcome,
    // including the sign-up details of a new account.
    connect(back, &QToolButton::clicked, this, [this] {
        if (!m_busy)
            deleteLater();
    });
    bar->addWidget(back);
    auto* title = widgets::makeLabel(&widgets::UiTexts::addStaffTitle, theme::TextStyle::titleLarge, this);
    title->setObjectName(u"addTeacherTitle"_s);
    bar->addWidget(title, 1);
    root->addLayout(bar);

    auto* content = new QWidget(this);
    root->addWidget(content, 1);
    QVBoxLayout* column = widgets::fillWithPageColumn(content, 560);
    column->setContentsMargins(16, 8, 16, 24);
    m_form = new widgets::AdaptiveForm(column->parentWidget());
    m_form->setObjectName(u"addTeacherForm"_s);
    auto* body = new QWidget(m_form);
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(16);

    using Field = widgets::AdaptiveTextField;
    m_name = new Field({.label = &widgets::UiTexts::addStaffFullNameLabel,
                           .validator =
                               [](const QString& text) {
                                   return staffFullNameValid(text) ? QString()
                                                                   : widgets::uiTexts().addStaffFullNameError();
                               },
                           .keyboard = Field::KeyboardType::name},
        body);
    m_name->setObjectName(u"addTeacherName"_s);
    fields->addWidget(m_name);

    // An empty holder keeps the place of the role, department and subject pickers between the name
    // and the employment type, so buildChoices can replace its content without disturbing the
    // order of the fields.
    auto* choices = new QWidget(body);
    m_choices = new QVBoxLayout(choices);
    m_choices->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(choices);

    auto* type = new widgets::PickerField<QString>(
        &widgets::UiTexts::addStaffEmploymentTypeLabel, [this](const QString& chosen) { chooseEmploymentType(chosen); },
        employmentTypes(), m_employmentType, {}, body);
    type->setObjectName(u"addTeacherEmploymentType"_s);
    m_salary
        = new Field({.label = &widgets::UiTexts::addStaffMonthlySalaryLabel,
                        .validator =
                            [](const QString& text) {
                                return staffSalaryValid(text) ? QString() : widgets::uiTexts().addStaffSalaryInvalid();
                            },
                        .keyboard = Field::KeyboardType::number},
            body);
    m_salary->setObjectName(u"addTeacherSalary"_s);
    fields->addWidget(sideBySide(type, m_salary, body));
    // Only those who set pay are offered a salary; the roles arrive with the membership.
    m_salary->hide();
    // The flag is kept besides the visibility because form() uses it to decide whether the salary
    // is sent at all.
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        m_maySetPay = auth::canSeeStaffPay(roles);
        m_salary->setVisible(m_maySetPay);
    });

    m_phone
        = new Field({.label = &widgets::UiTexts::addStaffPhoneLabel,
                        .helpText = &widgets::UiTexts::staffPhoneHelper,
                        .validator =
                            [](const QString& text) {
                                return staffPhoneValid(text) ? QString() : widgets::uiTexts().addStaffPhoneRequired();
                            },
                        .keyboard = Field::KeyboardType::phone},
            body);
    m_phone->setObjectName(u"addTeacherPhone"_s);
    fields->addWidget(m_phone);
    m_email
        = new Field({.label = &widgets::UiTexts::addStaffLoginEmailLabel,
                        .helpText = &widgets::UiTexts::addStaffLoginEmailHelper,
                        .validator =
                            [this](const QString& text) {
                                // An error the service gave for this address comes before the
                                // local check. It also makes the form's validation fail, so the
                                // same refused address is not sent again until it is edited.
                                if (m_serviceEmailError)
                                    return *m_serviceEmailError;
                                return staffEmailValid(text) ? QString() : widgets::uiTexts().addStaffEmailInvalid();
                            },
                        .keyboard = Field::KeyboardType::email},
            body);
    m_email->setObjectName(u"addTeacherEmail"_s);
    // textEdited fires for the user's typing and not for setText. The first edit drops the
    // service's error and validates again at once, so the old message does not stay beside a
    // changed address.
    connect(m_email->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_serviceEmailError) {
            m_serviceEmailError.reset();
            m_email->validate();
        }
    });
    fields->addWidget(m_email);

    m_create = widgets::makeButton(&widgets::UiTexts::addStaffCreateAccount, widgets::ButtonVariant::filled, body);
    m_create->setObjectName(u"addTeacherCreate"_s);
    m_create->setIcon(theme::Icon::icon(u"person_add"_s, theme::ColorRole::onPrimary));
    connect(m_create, &QPushButton::clicked, this, [this] { async::run(submit(), kRegistrationContext); });
    fields->addWidget(m_create, 0, Qt::AlignRight);
    m_form->setContent(body);
    // Submitting from the form, the button and the sticky bar all lead to submit(), whose busy
    // check keeps them from starting two requests.
    m_form->setOnSubmit([this] { async::run(submit(), kRegistrationContext); });
    column->addWidget(m_form);
    column->addStretch(1);

    m_sticky = new widgets::StickyFormActions(
        &widgets::UiTexts::addStaffCreateAccount, [this] { async::run(submit(), kRegistrationContext); },
        u"person_add"_s, this);
    m_sticky->setObjectName(u"addTeacherSticky"_s);
    root->addWidget(m_sticky);

    // The pickers' choices are made again in each new language (the fields and buttons follow by themselves).
    widgets::followLanguage(
        this,
        [this, type] {
            type->setOptions(employmentTypes());
            buildChoices();
        },
        "choices");
    arrange();
    m_name->lineEdit()->setFocus();
    // Loading starts from the event loop, after the constructor has returned. With the page as
    // context object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { async::run(load(), kRegistrationContext); });
}

AddTeacherPage::~AddTeacherPage() = default;

// Reads the active roles at the moment of the call without subscribing, so the result is as fresh
// as the latest buildChoices.
QStringList AddTeacherPage::roleChoices() const
{
    return appointableRoles(state::scopeFor(this).read(auth::activeRolesProvider));
}

// Fetches departments and subjects, then rebuilds the pickers with them. When the repository is
// not ready it returns early, and the pickers keep the lists they have.
QCoro::Task<> AddTeacherPage::load()
{
    const QPointer<AddTeacherPage> self(this);
    const auto repository = state::scopeFor(this).read(staffRepositoryProvider);
    if (!repository->isReady())
        co_return;
    // The second reading starts after a wait during which the page may have been destroyed. It
    // therefore uses only this copy and the shared repository pointer, never a member.
    const QString schoolId = m_schoolId;
    auto readingDepartments = repository->departments(schoolId);
    QList<DepartmentChoice> departments = co_await std::move(readingDepartments);
    auto readingSubjects = repository->allSubjects(schoolId);
    QList<SubjectChoice> subjects = co_await std::move(readingSubjects);
    if (!self)
        co_return;
    // Sorted by the rules of the user's locale, so accented names fall where a reader expects
    // them. The subjects keep the order in which the repository gave them.
    std::sort(departments.begin(), departments.end(),
        [](const DepartmentChoice& a, const DepartmentChoice& b) { return a.name.localeAwareCompare(b.name) < 0; });
    m_departments = std::move(departments);
    m_allSubjects = std::move(subjects);
    m_loaded = true;
    buildChoices();
}

// Replaces the whole block of pickers with one made from the current members. It runs after
// loading, on a language change, when the busy state changes and after most choices, so whatever
// must survive has to live in a member and not in a widget.
void AddTeacherPage::buildChoices()
{
    // The old block is often the sender of the very signal being handled, so it may only be
    // deleted later. Hiding it first keeps it from showing together with the new block until then.
    if (m_choicesBody) {
        m_choicesBody->hide();
        m_choicesBody->deleteLater();
    }
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* body = new QWidget(m_choices->parentWidget());
    m_choicesBody = body;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    using widgets::PickerOption;

    const QStringList appointable = roleChoices();
    QList<PickerOption<QString>> roles;
    for (const QString& role : appointable)
        roles.append({role, staffRoleLabel(texts, role), {}, {}});
    auto* role = new widgets::PickerField<QString>(
        &widgets::UiTexts::addStaffRoleLabel, [this](const QString& chosen) { chooseRole(chosen); }, roles, m_role, {},
        body);
    role->setObjectName(u"addTeacherRole"_s);
    // The empty id stands for no department. The callback turns it back into nullopt, and value_or
    // turns nullopt into the empty id to select this option again.
    QList<PickerOption<QString>> departments {{QString(), texts.addStaffDepartmentNone(), {}, {}}};
    for (const DepartmentChoice& department : m_departments)
        departments.append({department.id, department.name, {}, {}});
    auto* department = new widgets::PickerField<QString>(
        &widgets::UiTexts::addStaffPrimaryDepartmentLabel,
        [this](const QString& chosen) { chooseDepartment(chosen.isEmpty() ? std::nullopt : std::optional(chosen)); },
        departments, m_departmentId.value_or(QString()), {}, body);
    department->setObjectName(u"addTeacherDepartment"_s);
    column->addWidget(sideBySide(role, department, body));

    QList<PickerOption<QString>> extras;
    // The main role is not offered as an extra one, which matches the removal done in chooseRole
    // and chooseExtraRoles.
    for (const QString& code : appointable) {
        if (code != m_role)
            extras.append({code, staffRoleLabel(texts, code), {}, {}});
    }
    auto* extra = new widgets::MultiSelectField<QString>(
        {.label = texts.addStaffExtraRolesLabel(),
            .options = extras,
            .selected = m_extraRoles,
            .onChanged = [this](const QList<QString>& chosen) { chooseExtraRoles(chosen); },
            .helpText = texts.addStaffExtraRolesHelp(),
            .emptyText = texts.sigNone(),
            .enabled = !m_busy},
        body);
    extra->setObjectName(u"addTeacherExtraRoles"_s);
    column->addWidget(extra);

    QList<PickerOption<QString>> subjects;
    for (const SubjectChoice& subject : m_allSubjects)
        subjects.append({subject.id, subjectLabel(subject), subject.department.value_or(QString()), {}});
    // With no subjects to offer, the field is disabled and its empty text says so, instead of
    // opening an empty list.
    auto* taught = new widgets::MultiSelectField<QString>(
        {.label = texts.addStaffSubjectsLabel(),
            .options = subjects,
            .selected = m_subjects,
            .onChanged = [this](const QList<QString>& chosen) { chooseSubjects(chosen); },
            .helpText = texts.addStaffSubjectsHelp(),
            .emptyText = m_allSubjects.isEmpty() ? texts.addStaffSubjectsEmpty() : texts.sigNone(),
            .enabled = !m_busy && !m_allSubjects.isEmpty()},
        body);
    taught->setObjectName(u"addTeacherSubjects"_s);
    column->addWidget(taught);
    // The error label is part of the rebuilt block, so setting or clearing m_subjectError shows
    // only after the next buildChoices.
    if (m_subjectError) {
        auto* error = widgets::makeLabel(*m_subjectError, theme::TextStyle::bodySmall, body);
        error->setObjectName(u"addTeacherSubjectError"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        column->insertSpacing(column->count(), -12);
        column->addWidget(error);
    }
    m_choices->addWidget(body);
}

// Keeps the main role out of the extra roles: if "teacher" was an extra and becomes the main role,
// it leaves the extras. An empty choice falls back to "teacher", so the role is never empty after
// this call. The rebuild then offers the previous main role as an extra, if it is appointable.
void AddTeacherPage::chooseRole(const QString& role)
{
    m_role = role.isEmpty() ? u"teacher"_s : role;
    m_extraRoles.removeAll(m_role);
    buildChoices();
}

void AddTeacherPage::chooseExtraRoles(const QStringList& roles)
{
    m_extraRoles = roles;
    m_extraRoles.removeAll(m_role);
    buildChoices();
}

// Choosing at least one subject settles the missing-subject error at once; clearing the list does
// not raise it, because that check belongs to submit().
void AddTeacherPage::chooseSubjects(const QStringList& subjectIds)
{
    m_subjects = subjectIds;
    if (!m_subjects.isEmpty())
        m_subjectError.reset();
    buildChoices();
}

// No rebuild is needed here, since no other picker depends on the department.
void AddTeacherPage::chooseDepartment(const std::optional<QString>& departmentId)
{
    m_departmentId = departmentId;
}

void AddTeacherPage::chooseEmploymentType(const QString& type)
{
    m_employmentType = type.isEmpty() ? u"full_time"_s : type;
}

// Collects the current input as one value. The salary is left empty for those who may not set pay,
// even if the hidden field still holds text typed before the roles changed.
StaffCreateForm AddTeacherPage::form() const
{
    return {m_name->text(), m_email->text(), m_phone->text(), m_maySetPay ? m_salary->text() : QString(), m_role,
        m_extraRoles, m_subjects, m_employmentType, m_departmentId, m_schoolId};
}

// Switches both submit controls together and rebuilds the pickers, because the multi-select fields
// take their enabled state only when they are made.
void AddTeacherPage::setBusy(bool busy)
{
    m_busy = busy;
    m_create->setEnabled(!busy);
    m_create->setIcon(busy ? QIcon() : theme::Icon::icon(u"person_add"_s, theme::ColorRole::onPrimary));
    // Any spinner from an earlier call is removed first, so the button does not collect several.
    if (auto* spinner = m_create->findChild<widgets::ProgressSpinner*>())
        spinner->deleteLater();
    if (busy) {
        auto* spinner = new widgets::ProgressSpinner(16, 2, theme::ColorRole::onPrimary, m_create);
        // Centres the 16 pixel spinner vertically: in a button 40 high it sits at (40 - 16) / 2 =
        // 12 from the top.
        spinner->move(12, (m_create->height() - 16) / 2);
        spinner->show();
    }
    m_sticky->setBusy(busy);
    buildChoices();
}

// Exactly one of the two submit controls is visible: the sticky bar in the mobile shape, the
// button in the form otherwise.
void AddTeacherPage::arrange()
{
    const bool mobile = mobileShape(this);
    m_create->setVisible(!mobile);
    m_sticky->setVisible(mobile);
}

void AddTeacherPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Everything up to the request runs without waiting, so the busy flag is set before a second click
// can be handled. After the wait, one of three things holds: a refusal, a created account, or
// neither when the request failed.
QCoro::Task<> AddTeacherPage::submit()
{
    if (m_busy || !m_form->validate())
        co_return;
    // Extra roles count as well: a main role that does not teach still needs a subject when one of
    // the extra roles teaches.
    QSet<QString> held {m_role};
    for (const QString& role : m_extraRoles)
        held.insert(role);
    if (auth::anyTeaches(held) && m_subjects.isEmpty()) {
        m_subjectError = widgets::uiTexts().addStaffSubjectRequired();
        buildChoices();
        co_return;
    }
    m_subjectError.reset();
    setBusy(true);
    // The page and its window are tracked apart, because a network failure can still be told on
    // the window after the page has gone.
    const QPointer<AddTeacherPage> self(this);
    const QPointer<QWidget> messenger(window());
    state::ProviderScope& scope = state::scopeFor(this);
    const std::shared_ptr<session::BackendClient> client = scope.read(session::backendClientProvider);
    const std::optional<session::Session> session = client ? client->auth().currentSession() : std::nullopt;
    // Covers a missing client, no session and an empty token. Nothing has been sent at this point,
    // so the page only becomes usable again.
    if (!session || session->accessToken.isEmpty()) {
        widgets::showTransientMessage(this, widgets::uiTexts().addStaffBackendUnavailable());
        setBusy(false);
        co_return;
    }
    // The form is copied before the wait, so the name and phone given to createdStaffOf are the
    // ones that were sent.
    const StaffCreateForm sent = form();
    const std::shared_ptr<product::ProductServiceClient> service = scope.read(product::productServiceClientProvider);
    std::optional<CreatedStaff> created;
    std::optional<StaffCreateRefusal> refusal;
    try {
        QCoro::Task<QJsonValue> asking
            = async::withTimeout(service->postText(u"/staff/create"_s, staffCreateBody(sent), session->accessToken),
                std::chrono::milliseconds(requestLimit));
        const QJsonValue answer = co_await std::move(asking);
        // Throwing here leads to the catch-all below, so an answer of the wrong shape is reported
        // in the same way as a timeout or a lost connection.
        if (!answer.isObject())
            throw std::runtime_error("the answer is not an object");
        if (self)
            created = createdStaffOf(answer.toObject(), sent.fullName, sent.phone);
    } catch (const product::ProductServiceException& refused) {
        // The service answered but said no. The refusal is only recorded here and shown after the
        // check that the page still exists.
        refusal = staffCreateRefusalOf(refused.body(), refused.answeredJson());
    } catch (...) {
        if (messenger)
            widgets::showErrorMessage(messenger, widgets::uiTexts().addStaffNetworkError());
    }
    if (!self)
        co_return;
    if (refusal) {
        const QString message = staffCreateRefusalText(refusal->message, widgets::uiTexts());
        // A refusal about the email is also pinned to its field, where it stays until the address
        // is edited; other refusals appear only as a message.
        if (refusal->onEmail) {
            m_serviceEmailError = message;
            m_email->validate();
        }
        widgets::showErrorMessage(this, message);
    }
    if (created) {
        // The details are copied into both callbacks, so the sheet's content and its print button
        // do not depend on the page's members.
        const StaffSignUpDetails details {created->fullName, created->staffCode, created->schoolEmail,
            created->personalEmail, created->phone, created->department, staffRoleLabel(widgets::uiTexts(), m_role)};
        auto content = [details](widgets::AppSheet& sheet) -> QWidget* {
            return new StaffCredentialsBlock(details, true, &sheet);
        };
        auto actions = [details](widgets::AppSheet& sheet) -> QList<QWidget*> {
            auto* print
                = widgets::makeButton(&widgets::UiTexts::staffRecordPrint, widgets::ButtonVariant::outlined, &sheet);
            print->setObjectName(u"credentialsPrint"_s);
            print->setIcon(theme::Icon::icon(u"print"_s, theme::ColorRole::primary));
            QObject::connect(print, &QPushButton::clicked, print,
                [print, details] { async::run(printStaffCredentials(print, details), u"sign-up details"_s); });
            auto* done = widgets::makeButton(&widgets::UiTexts::addStaffDone, widgets::ButtonVariant::filled, &sheet);
            done->setObjectName(u"credentialsDone"_s);
            QObject::connect(done, &QPushButton::clicked, &sheet, [sheet = &sheet] { sheet->finish(true); });
            return {print, done};
        };
        auto showing = widgets::showAppSheet(this, widgets::uiTexts().addStaffCreatedDialogTitle(), content, actions);
        // Waits until the sheet is closed. Its result is not looked at, so closing it by any way
        // ends the page, which may itself have been destroyed meanwhile.
        co_await std::move(showing);
        if (self) {
            finish();
            co_return;
        }
    }
    // Reached after a refusal or a failed request: the input is kept and the form can be sent
    // again.
    if (self)
        setBusy(false);
}

// The signal goes out before the deletion is scheduled, so listeners are called while the page
// still exists.
void AddTeacherPage::finish()
{
    m_busy = false;
    Q_EMIT created();
    deleteLater();
}

} // namespace quillora::staff
