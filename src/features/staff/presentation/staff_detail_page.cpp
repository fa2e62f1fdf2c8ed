/*
 * Shows one member of staff and lets a permitted viewer edit, remove or restore them or start a
 * password reset. Watches on the viewer's roles, the proprietor setting, the viewer's person and
 * the record each store their value and call render(), which builds a new view from all four and
 * swaps it into the stack. What the viewer may see and do comes from staffRecordOffers, asked when
 * drawing and again when an action runs. The editor sits in the same stack on top of the view.
 * Removing and restoring leave m_record alone; the page changes when the watched record does.
 */
#include "features/staff/presentation/staff_detail_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/manage_record_card.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/current_person.h"
#include "features/reset_code/presentation/start_password_reset.h"
#include "features/staff/domain/staff_role_label.h"
#include "features/staff/presentation/staff_detail_page_parts.h"
#include "features/staff/presentation/staff_detail_page_sign_up.h"
#include "features/staff/presentation/staff_editor_page.h"
#include "features/staff/presentation/staff_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

// Awaits a write of the record and says on `page` how it went: `done`, or the failure.
QCoro::Task<> reportWrite(QPointer<QWidget> page, QCoro::Task<> write, QString done)
{
    // A failed write ends here as a message and is not thrown on to the caller. The page may close
    // during the write, so the pointer is tested after the await on both paths.
    try {
        co_await std::move(write);
    } catch (const std::exception& error) {
        if (page)
            widgets::showTransientMessage(page, widgets::uiTexts().recordActionFailed(QString::fromUtf8(error.what())));
        co_return;
    }
    if (page)
        widgets::showTransientMessage(page, done);
}

// Unscoped, so that layoutClass() can return a value as int and m_layoutClass can be compared with
// it.
enum LayoutClass { compactMobile, mobile, wide };

// The data of one chip, filled by hero() with icons and by chipsOf() with the text alone.
struct HeroChip {
    QString icon;
    QString text;
    // Draws the chip in the error tone and sets its "warning" property.
    bool warning;
    // The widget's object name, not a text on the screen.
    QString name;
};

QWidget* chipRow(const QList<HeroChip>& chips, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* wrap = new widgets::WrapLayout(row);
    for (const HeroChip& chip : chips) {
        // The chip takes its text before its icon, the reverse of the order in HeroChip.
        auto* made = new widgets::Chip({chip.text, chip.icon, {}, {}}, row);
        made->setObjectName(chip.name);
        if (chip.warning) {
            made->setProperty("warning", true);
            widgets::setTone(made, widgets::Tone::error);
        }
        wrap->addWidget(made);
    }
    return row;
}

// Makes plain chips that share one object name, so a search by that name finds the whole group.
QWidget* chipsOf(const QStringList& labels, const QString& name, QWidget* parent)
{
    QList<HeroChip> chips;
    for (const QString& label : labels)
        chips << HeroChip {{}, label, false, name};
    return chipRow(chips, parent);
}

// A wrapping line of text, muted unless the caller asks for another tone, as the lessons line and
// the removed note do.
QLabel* note(const QString& text, const QString& name, QWidget* parent, widgets::Tone tone = widgets::Tone::muted)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyMedium, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    widgets::setTone(label, tone);
    return label;
}

QWidget* hero(const StaffDetail& record, bool compact, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* band = new QFrame(parent);
    band->setObjectName(u"staffHero"_s);
    band->setProperty("card", true);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(16);
    // The same number sets the square below and, halved, its corner radius: 72 gives 36 and 48
    // gives 24, which makes the avatar a circle.
    const int size = compact ? 48 : 72;
    const QString initials = record.initials();
    auto* avatar = widgets::makeLabel(initials.isEmpty() ? u"?"_s : initials,
        compact ? theme::TextStyle::titleMedium : theme::TextStyle::headlineSmall, band);
    avatar->setObjectName(u"staffAvatar"_s);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(size, size);
    const theme::Theme& theme = theme::currentTheme();
    // A removed member gets the outline colour as background; the initials keep the same colour in
    // both cases.
    avatar->setStyleSheet(u"QLabel#staffAvatar { background: %1; color: %2; border-radius: %3px; }"_s.arg(
        theme.color(record.removed() ? theme::ColorRole::outline : theme::ColorRole::primary).name(),
        theme.color(theme::ColorRole::onPrimary).name(), QString::number(size / 2)));
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    auto* name = widgets::makeLabel(
        record.fullName, compact ? theme::TextStyle::titleLarge : theme::TextStyle::headlineSmall, band);
    name->setObjectName(u"staffHeroName"_s);
    name->setWordWrap(true);
    text->addWidget(name);
    QList<HeroChip> chips;
    // Only the first role appears here; the roles card lists them all.
    if (!record.roles.isEmpty())
        chips << HeroChip {u"work"_s, staffRoleLabel(texts, record.roles.first()), false, u"heroChipRole"_s};
    if (record.staffCode)
        chips << HeroChip {u"badge"_s, *record.staffCode, false, u"heroChipCode"_s};
    if (record.department)
        chips << HeroChip {u"apartment"_s, *record.department, false, u"heroChipDepartment"_s};
    // Removal goes before status, so a removed member gets one chip for their standing and not a
    // second one for a status that is no longer "active".
    if (record.removed())
        chips << HeroChip {u"person_off"_s, texts.staffRemovedBadge(), true, u"heroChipRemoved"_s};
    else if (record.status && *record.status != u"active")
        chips << HeroChip {u"flag"_s, staffStatusLabel(texts, record.status), true, u"heroChipStatus"_s};
    // A missing login is not flagged for a removed member.
    if (!record.hasLogin && !record.removed())
        chips << HeroChip {u"no_accounts"_s, texts.staffDetailNoAccount(), true, u"heroChipNoAccount"_s};
    text->addWidget(chipRow(chips, band));
    row->addLayout(text, 1);
    return band;
}

// Rows for the code, the e-mails and the salary appear only when there is something to show, while
// phone and department keep their row with a "-".
QWidget* profileCard(const StaffDetail& record, bool showPay, bool compact, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = new StaffSection(texts.staffDetailProfile(), nullptr, parent);
    card->setObjectName(u"staffProfileCard"_s);
    const auto add = [&](const QString& label, const QString& value, const QString& name) {
        QWidget* row = staffInfoRow(label, value, compact, card);
        row->setObjectName(name);
        card->body()->addWidget(row);
    };
    if (record.staffCode)
        add(texts.staffRecordCode(), *record.staffCode, u"staffRowCode"_s);
    // The first e-mail row takes the school address, or the personal one when there is no school
    // address.
    if (record.schoolEmail || record.email)
        add(texts.staffRecordEmail(), record.schoolEmail.value_or(record.email.value_or(QString())),
            u"staffRowSchoolEmail"_s);
    // The second row needs both addresses and a difference between them. With only a personal
    // address, the row above already shows it.
    if (record.schoolEmail && record.email && *record.email != *record.schoolEmail)
        add(texts.staffDetailPersonalEmail(), *record.email, u"staffRowPersonalEmail"_s);
    add(texts.staffPhoneLabel(), record.phone.value_or(u"-"_s), u"staffRowPhone"_s);
    add(texts.staffRecordDepartment(), record.department.value_or(u"-"_s), u"staffRowDepartment"_s);
    add(texts.staffEmploymentTypeLabel(), employmentTypeLabel(texts, record.employmentType), u"staffRowType"_s);
    add(texts.staffStatusLabel(), staffStatusLabel(texts, record.status), u"staffRowStatus"_s);
    // The amount needs both the viewer's right to see pay and a recorded salary, and is written in
    // the locale of the interface texts.
    if (showPay && record.baseSalary)
        add(texts.staffMonthlySalaryLabel(), salaryText(*record.baseSalary, QLocale(texts.localeName())),
            u"staffRowSalary"_s);
    return card;
}

QWidget* rolesCard(const StaffDetail& record, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = new StaffSection(texts.staffDetailRoles(), nullptr, parent);
    card->setObjectName(u"staffRolesCard"_s);
    // Tested before the roles, so a removed member gets the note even if the record still lists
    // roles.
    if (record.removed()) {
        card->body()->addWidget(note(texts.staffDetailRemovedNote(), u"staffRolesNote"_s, card, widgets::Tone::error));
    } else if (!record.roles.isEmpty()) {
        QStringList labels;
        for (const QString& role : record.roles)
            labels << staffRoleLabel(texts, role);
        card->body()->addWidget(chipsOf(labels, u"staffRoleChip"_s, card));
    } else {
        card->body()->addWidget(note(texts.staffDetailNoRoles(), u"staffRolesNote"_s, card));
    }
    return card;
}

// The lessons line is shown even for zero periods; an empty list of subjects or classes gets a
// note in place of its chips.
QWidget* teachingCard(const StaffDetail& record, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = new StaffSection(texts.staffDetailTeaching(), nullptr, parent);
    card->setObjectName(u"staffTeachingCard"_s);
    card->body()->addWidget(
        note(texts.staffLessonsAWeek(record.periods), u"staffLessons"_s, card, widgets::Tone::normal));
    card->body()->addWidget(
        widgets::makeLabel(&widgets::UiTexts::staffDetailSubjects, theme::TextStyle::labelLarge, card));
    card->body()->addWidget(record.subjects.isEmpty()
            ? static_cast<QWidget*>(note(texts.staffDetailNoSubjects(), u"staffNoSubjects"_s, card))
            : chipsOf(record.subjects, u"staffSubjectChip"_s, card));
    card->body()->addWidget(
        widgets::makeLabel(&widgets::UiTexts::staffDetailClasses, theme::TextStyle::labelLarge, card));
    card->body()->addWidget(record.classes.isEmpty()
            ? static_cast<QWidget*>(note(texts.staffDetailNoClasses(), u"staffNoClasses"_s, card))
            : chipsOf(record.classes, u"staffClassChip"_s, card));
    return card;
}

} // namespace

StaffDetailPage::StaffDetailPage(QString schoolId, QString personId, QString name, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_personId(std::move(personId))
    , m_name(std::move(name))
{
    setObjectName(u"staffDetailPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Made before the watches, because their callbacks call render(), which does nothing without
    // the stack.
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        m_roles = roles;
        render();
    });
    state::watch(this, auth::separateProprietorProvider, [this](const state::AsyncValue<bool>& separate) {
        // While the setting is loading or has failed it counts as false.
        m_separateProprietor = separate.hasValue() && separate.value();
        render();
    });
    state::watch(this, auth::currentPersonIdProvider, [this](const state::AsyncValue<std::optional<QString>>& person) {
        // Until the viewer's person is known, or if it cannot be read, the offers are worked out
        // without one.
        m_myPersonId = person.hasValue() ? person.value() : std::nullopt;
        render();
    });
    state::watch(this, staffDetailProvider({m_personId, m_schoolId}),
        [this](const state::AsyncValue<std::optional<StaffDetail>>& record) {
            // Kept with its loading state, since render() has to tell a record still on its way
            // from one that does not exist.
            m_record = record;
            render();
        });
}

StaffDetailPage::~StaffDetailPage() = default;

int StaffDetailPage::layoutClass() const
{
    // The window is tested first, then the page's own width. A window of 590 is compactMobile
    // whatever the page measures; in a window of 1200, a page of 850 is mobile and one of 950 is
    // wide.
    const int windowWidth = window() ? window()->width() : width();
    if (windowWidth < 600)
        return compactMobile;
    return width() >= 900 ? wide : mobile;
}

void StaffDetailPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A rebuild is needed only when the class changes, as the layouts stretch within a class by
    // themselves.
    if (layoutClass() != m_layoutClass)
        render();
}

void StaffDetailPage::render()
{
    if (!m_stack)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_layoutClass = layoutClass();
    const bool compact = m_layoutClass == compactMobile;
    // Built without a parent and out of sight; the stack takes ownership when the finished view is
    // inserted at the end.
    auto* view = new QWidget;
    view->setObjectName(u"staffDetailView"_s);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 4);
    auto* back = new QToolButton(view);
    back->setObjectName(u"staffDetailBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // Back closes the page by deleting it. The deletion is deferred because the signal comes from
    // a button that goes with the page.
    connect(back, &QToolButton::clicked, this, [this] { deleteLater(); });
    bar->addWidget(back);
    auto* title = widgets::makeLabel(m_name, theme::TextStyle::titleLarge, view);
    title->setObjectName(u"staffDetailTitle"_s);
    bar->addWidget(title, 1);
    column->addLayout(bar);

    // Points into m_record, so it is good only until the next value arrives; work that outlives a
    // call must take copies.
    const StaffDetail* record = m_record.hasValue() && m_record.value() ? &*m_record.value() : nullptr;
    const StaffRecordOffers offers = record
        ? staffRecordOffers(m_roles, m_separateProprietor, m_myPersonId, *record, bool(local::powerSyncReady))
        : StaffRecordOffers {};
    // A viewer without the right to see the record gets the same text as for a record that is not
    // there.
    if (!record || !offers.canView) {
        auto* body = new QWidget(view);
        auto* centre = new QVBoxLayout(body);
        // The spinner is for a first load only. A reload that still has its earlier value keeps
        // showing it, and a failed load without one falls to the text below.
        if (m_record.isLoading() && !m_record.hasValue()) {
            auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, body);
            spinner->setObjectName(u"staffDetailLoading"_s);
            centre->addWidget(spinner, 0, Qt::AlignCenter);
        } else {
            auto* missing
                = widgets::makeLabel(&widgets::UiTexts::staffDetailNotFound, theme::TextStyle::bodyLarge, body);
            missing->setObjectName(u"staffDetailNotFound"_s);
            missing->setAlignment(Qt::AlignCenter);
            centre->addWidget(missing, 0, Qt::AlignCenter);
        }
        column->addWidget(body, 1);
    } else {
        // The name given when the page was opened serves only until the record brings its own.
        title->setText(record->fullName);
        if (offers.offerEdit) {
            auto* editButton = new QToolButton(view);
            editButton->setObjectName(u"staff_edit"_s);
            editButton->setIcon(theme::Icon::icon(u"edit"_s));
            widgets::bindToolTip(editButton, &widgets::UiTexts::staffDetailEdit);
            editButton->setAutoRaise(true);
            connect(editButton, &QToolButton::clicked, this, &StaffDetailPage::edit);
            bar->addWidget(editButton);
        }
        QList<widgets::ManageRecordAction> actions;
        if (offers.offerEdit)
            actions << widgets::ManageRecordAction {
                texts.staffDetailEdit(), texts.staffEditLoginNote(), [this] { edit(); }, u"edit"_s, false};
        if (offers.offerReset)
            actions << widgets::ManageRecordAction {
                texts.pwResetAction(), texts.pwResetActionHelp(), [this] { resetPassword(); }, u"lock_reset"_s, false};
        // One right, canRemove, covers both directions and removed() picks which is offered, so
        // restore and remove do not appear together.
        if (offers.canRemove && record->removed())
            actions << widgets::ManageRecordAction {
                texts.staffRestore(), texts.staffRestoreHelp(), [this] { restore(); }, u"restore"_s, false};
        if (offers.canRemove && !record->removed())
            actions << widgets::ManageRecordAction {
                texts.staffRemoveFromSchool(), texts.staffRemoveHelp(), [this] { remove(); }, u"person_remove"_s, true};
        // Without any action there is no card at all, and both layouts below skip the null
        // pointer.
        QWidget* manage = actions.isEmpty() ? nullptr : new widgets::ManageRecordCard(actions);
        QWidget* heroBand = hero(*record, compact, nullptr);
        QWidget* profile = profileCard(*record, offers.showPay, compact, nullptr);
        QWidget* signUp = staffSignUpSection(*record, nullptr);
        QWidget* roles = rolesCard(*record, nullptr);
        QWidget* teaching = teachingCard(*record, nullptr);
        auto* body = new QWidget(view);
        body->setObjectName(u"staffDetailBody"_s);
        // The wide layout puts profile, sign-up and actions on the left and roles and teaching on
        // the right. In one column, roles and teaching move up to follow the profile.
        if (m_layoutClass == wide) {
            QList<QWidget*> left {profile, signUp};
            if (manage)
                left << manage;
            fillStaffDetailWide(body, heroBand, left, {roles, teaching});
        } else {
            QList<QWidget*> cards {profile, roles, teaching, signUp};
            if (manage)
                cards << manage;
            fillStaffDetailMobile(body, heroBand, cards);
        }
        column->addWidget(body, 1);
    }
    if (m_view) {
        // removeWidget() takes the view out of the stack without deleting it, so it has to be
        // retired as well.
        m_stack->removeWidget(m_view);
        widgets::retireWidget(m_view);
    }
    m_view = view;
    m_stack->insertWidget(0, view);
    // With the editor open, the new view is only placed behind it, so a change in the record does
    // not interrupt the editing.
    if (!m_editor)
        m_stack->setCurrentWidget(view);
}

void StaffDetailPage::edit()
{
    const StaffDetail* record = m_record.hasValue() && m_record.value() ? &*m_record.value() : nullptr;
    // An open editor makes a second click do nothing. The record and the right to edit are checked
    // again because they may have changed since the button was drawn.
    if (!record || m_editor)
        return;
    const StaffRecordOffers offers
        = staffRecordOffers(m_roles, m_separateProprietor, m_myPersonId, *record, bool(local::powerSyncReady));
    if (!offers.offerEdit)
        return;
    m_editor = new EditStaffPage(m_schoolId, *record, m_stack);
    m_stack->addWidget(m_editor);
    m_stack->setCurrentWidget(m_editor);
    connect(m_editor, &EditStaffPage::closed, this, [this](bool saved) {
        if (m_editor) {
            m_stack->removeWidget(m_editor);
            // m_editor is cleared before the widget is retired, so a second closed signal finds
            // nothing to do and render() brings its view to the front again.
            QWidget* editor = m_editor;
            m_editor = nullptr;
            widgets::retireWidget(editor);
        }
        // This is the latest view, which may have been rebuilt while the editor was open.
        if (m_view)
            m_stack->setCurrentWidget(m_view);
        if (saved)
            widgets::showTransientMessage(this, widgets::uiTexts().staffEditSaved());
    });
}

void StaffDetailPage::resetPassword()
{
    const StaffDetail* record = m_record.hasValue() && m_record.value() ? &*m_record.value() : nullptr;
    // Asks for the offers afresh, so an action drawn earlier does nothing once the right to it is
    // gone.
    if (!record
        || !staffRecordOffers(m_roles, m_separateProprietor, m_myPersonId, *record, bool(local::powerSyncReady))
                .offerReset)
        return;
    async::run(reset_code::startPasswordReset(
                   this, record->staffCode, record->fullName, m_schoolId, reset_code::ResetTarget {record->id, {}}),
        u"staff password reset"_s);
}

void StaffDetailPage::remove()
{
    const StaffDetail* record = m_record.hasValue() && m_record.value() ? &*m_record.value() : nullptr;
    if (!record
        || !staffRecordOffers(m_roles, m_separateProprietor, m_myPersonId, *record, bool(local::powerSyncReady))
                .canRemove)
        return;
    // The lambda captures nothing and gets its values as parameters. Parameters are copied into
    // the coroutine's frame and last through its suspensions, while captures would live in the
    // lambda object, which is a temporary here.
    async::run(
        [](QPointer<StaffDetailPage> self, QString personId, QString schoolId, QString name) -> QCoro::Task<> {
            const widgets::UiTexts& texts = widgets::uiTexts();
            const bool confirmed = co_await widgets::confirmAction(
                self, texts.staffRemoveHelp(), texts.staffRemoveTitle(name), {texts.staffRemoveFromSchool(), true});
            // The page may have been closed while the question was open, and the scope lookup
            // below needs it alive.
            if (!self || !confirmed)
                co_return;
            // Looked up only after the confirmation, so a declined removal does not reach the
            // repository.
            const auto repository = state::scopeFor(self).read(staffRepositoryProvider);
            // Made before it is awaited: GCC 12 destroys the temporaries of a co_await expression twice.
            auto written = reportWrite(self.data(), repository->removeStaff(personId, schoolId),
                widgets::uiTexts().recordRemovedFromSchool(name));
            co_await std::move(written);
        }(QPointer<StaffDetailPage>(this), record->id, m_schoolId, record->fullName),
        u"staff removal"_s);
}

void StaffDetailPage::restore()
{
    const StaffDetail* record = m_record.hasValue() && m_record.value() ? &*m_record.value() : nullptr;
    // Needs a record that is removed right now, so a click that comes after the member is already
    // back writes nothing.
    if (!record || !record->removed()
        || !staffRecordOffers(m_roles, m_separateProprietor, m_myPersonId, *record, bool(local::powerSyncReady))
                .canRemove)
        return;
    const auto repository = state::scopeFor(this).read(staffRepositoryProvider);
    // Restoring asks for no confirmation, unlike removing; reportWrite shows the outcome on this
    // page.
    async::run(reportWrite(this, repository->restoreStaff(record->id, m_schoolId),
                   widgets::uiTexts().staffBackOnStaff(record->fullName)),
        u"staff restoration"_s);
}

} // namespace quillora::staff
