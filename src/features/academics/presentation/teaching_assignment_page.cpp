/*
 * Lets the user pick a subject, choose a teacher for each of its offerings and save those choices
 * together. load() fetches the subjects and the school's coverage, then pickSubject() fetches the
 * offerings and candidates of one subject. Choices wait in m_pending as pairs of offering and
 * teacher until save() hands them to the repository and loads the subject again. The flows change
 * the members and call render(), which replaces the body below the subject field with one built
 * from them.
 */
#include "features/academics/presentation/teaching_assignment_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_header.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "data/local/power_sync_db.h"
#include "features/academics/data/academics_repository.h"
#include "features/auth/presentation/current_person.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::academics {

namespace {

// An offering without a level is titled by its class alone; level "Year 1" and class "Blue" give
// "Year 1 · Blue".
QString cardTitle(const OfferingAssignment& offering)
{
    return offering.levelName.isEmpty() ? offering.className : offering.levelName + u" · "_s + offering.className;
}

} // namespace

TeachingAssignmentPage::TeachingAssignmentPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"teachingAssignmentPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(16);

    m_header = new widgets::PageHeader(
        {&widgets::UiTexts::assignEyebrow, &widgets::UiTexts::assignTitle, u"assignment_ind"_s, {}}, {}, content);
    m_column->addWidget(m_header);

    m_warning = new QFrame(content);
    m_warning->setObjectName(u"assignWarning"_s);
    m_warning->setAttribute(Qt::WA_StyledBackground);
    // The selectors use the object name set above, so the colours reach this frame and its labels
    // and nothing else; the two names must stay the same.
    m_warning->setStyleSheet(
        u"#assignWarning { background: %1; border-radius: 12px; } #assignWarning QLabel { color: %2; }"_s.arg(
            theme::themeColor(theme::ColorRole::errorContainer).name(),
            theme::themeColor(theme::ColorRole::onErrorContainer).name()));
    auto* warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(16, 12, 16, 12);
    warningRow->addWidget(
        new widgets::IconView(u"warning_amber"_s, 22, theme::ColorRole::onErrorContainer, m_warning), 0, Qt::AlignTop);
    m_warningText = widgets::makeLabel({}, theme::TextStyle::bodyMedium, m_warning);
    m_warningText->setObjectName(u"assignWarningText"_s);
    m_warningText->setWordWrap(true);
    warningRow->addWidget(m_warningText, 1);
    m_warning->hide();
    m_column->addWidget(m_warning);

    // The field starts without options; load() supplies them once the subjects are known.
    m_subjectField = new widgets::PickerField<QString>(
        &widgets::UiTexts::assignSubjectLabel,
        [this](const QString& id) { async::run(pickSubject(id), u"teaching assignments"_s); }, {}, std::nullopt, {},
        content);
    m_subjectField->setObjectName(u"assignSubject"_s);
    m_column->addWidget(m_subjectField);
    m_column->addStretch(1);
    // Has to come after the subject field is in the column, because render() takes the body's
    // parent and position from it.
    render();

    // A zero delay starts the load from the event loop, after construction has finished. With
    // `this` as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { async::run(load(), u"teaching assignments"_s); });
}

TeachingAssignmentPage::~TeachingAssignmentPage() = default;

QCoro::Task<> TeachingAssignmentPage::load()
{
    const QPointer<TeachingAssignmentPage> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    const std::optional<QString> schoolId = scope.read(auth::activeSchoolIdProvider);
    // Without a school or a ready database the spinner gives way to the hint. m_schoolId is not
    // set on this path, and pickSubject() and save() do nothing without it.
    if (!schoolId || !local::powerSyncReady) {
        m_loading = false;
        render();
        co_return;
    }
    // Both repositories are fetched before the first wait and kept in locals, so nothing between
    // here and the check on `self` touches the page.
    const auto repository = scope.read(teachingAssignmentRepositoryProvider);
    const auto academics = scope.read(academicsRepositoryProvider);
    const QList<NamedId> subjects = co_await academics->subjectNames(*schoolId);
    const TeachingCoverage coverage = co_await repository->coverage(*schoolId);
    if (!self)
        co_return;
    m_schoolId = schoolId;
    m_subjects.clear();
    for (const NamedId& subject : subjects)
        m_subjects.append({subject.id, subject.name});
    m_coverage = coverage;
    m_loading = false;
    QList<widgets::PickerOption<QString>> options;
    for (const auto& [id, name] : m_subjects)
        options.append({id, name, {}, {}});
    m_subjectField->setOptions(std::move(options));
    render();
}

// Takes the id by value, so it stays valid in the coroutine while the queries run. save() also
// uses this to reload the subject it has just written.
QCoro::Task<> TeachingAssignmentPage::pickSubject(QString subjectId)
{
    if (!m_schoolId)
        co_return;
    const QPointer<TeachingAssignmentPage> self(this);
    const QString schoolId = *m_schoolId;
    m_subjectId = subjectId;
    m_loading = true;
    // The pairs refer to offerings of the subject shown until now, so choices not yet saved are
    // dropped when another subject is picked.
    m_pending.clear();
    m_subjectField->setInitialValue(subjectId);
    // Shows the spinner for the time of both queries; the second render() below replaces it.
    render();
    const auto repository = state::scopeFor(this).read(teachingAssignmentRepositoryProvider);
    QList<OfferingAssignment> offerings = co_await repository->offeringsOf(schoolId, subjectId);
    QList<AssignableTeacher> candidates = co_await repository->candidatesFor(schoolId, subjectId);
    if (!self)
        co_return;
    // Both lists are replaced together, after both queries, so no render mixes the offerings of
    // one subject with the candidates of another.
    m_offerings = std::move(offerings);
    m_candidates = std::move(candidates);
    m_loading = false;
    render();
}

// Keeps at most one pair per offering, which lets the size of m_pending serve as the count on the
// save button. Choosing one teacher and then another for the same offering leaves one pair, with
// the second teacher.
void TeachingAssignmentPage::setPending(const QString& offeringId, const QString& personId)
{
    for (auto& [offering, teacher] : m_pending) {
        if (offering == offeringId) {
            teacher = personId;
            return;
        }
    }
    m_pending.append({offeringId, personId});
}

// A pending choice wins over the stored teacher; the result is empty only when the offering has
// neither.
std::optional<QString> TeachingAssignmentPage::effectiveTeacher(const OfferingAssignment& offering) const
{
    for (const auto& [id, teacher] : m_pending) {
        if (id == offering.offeringId)
            return teacher;
    }
    return offering.teacherPersonId;
}

// Fills only offerings with neither a stored nor a pending teacher, and saves nothing yet. With
// four offerings, one stored and one pending, it adds two pairs and the button then counts three.
void TeachingAssignmentPage::fillEmpty(const QString& personId)
{
    for (const OfferingAssignment& offering : m_offerings) {
        if (!effectiveTeacher(offering))
            setPending(offering.offeringId, personId);
    }
    // The fields and status icons take their values when they are built, so the cards have to be
    // made again to show the new teachers.
    render();
}

QCoro::Task<> TeachingAssignmentPage::save()
{
    // m_saving stops a second save from starting while the first is still waiting.
    if (!m_schoolId || !m_subjectId || m_pending.isEmpty() || m_saving)
        co_return;
    const QPointer<TeachingAssignmentPage> self(this);
    const QString schoolId = *m_schoolId;
    const QString subjectId = *m_subjectId;
    // A copy, so that a choice made while assign() waits cannot alter the list it was given.
    const TeacherChanges changes = m_pending;
    m_saving = true;
    refreshSaveButton();
    const auto repository = state::scopeFor(this).read(teachingAssignmentRepositoryProvider);
    try {
        co_await repository->assign(changes, schoolId, subjectId);
        co_await pickSubject(subjectId);
        // The figures from load() date from before this save, so they are read again for the
        // warning.
        const TeachingCoverage coverage = co_await repository->coverage(schoolId);
        if (self) {
            m_coverage = coverage;
            renderWarning();
            widgets::showTransientMessage(this, widgets::uiTexts().assignSaved());
        }
    } catch (...) {
        // A failed assign() leaves m_pending as it was, so enabling the button again lets the user
        // retry the same choices. The exception still goes on to the caller.
        if (self) {
            m_saving = false;
            refreshSaveButton();
        }
        throw;
    }
    if (!self)
        co_return;
    // The reload built its save button while m_saving was still true. Without this refresh, a
    // choice made since then would leave that button disabled.
    m_saving = false;
    refreshSaveButton();
}

void TeachingAssignmentPage::renderWarning()
{
    // Needs loaded figures and at least one offering without a teacher: 9 assigned of 12 passes 3
    // and 12 to the text, while 12 of 12, or a total of 0, hides the frame.
    const bool show = m_coverage && m_coverage->total >= 1 && m_coverage->assigned < m_coverage->total;
    if (show)
        m_warningText->setText(
            widgets::uiTexts().assignUnassignedWarning(m_coverage->total - m_coverage->assigned, m_coverage->total));
    m_warning->setVisible(show);
}

void TeachingAssignmentPage::render()
{
    renderWarning();
    // A chip in the old body can lead here through fillEmpty(), so the body is hidden at once but
    // deleted only when control is back in the event loop.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // The old button goes with the old body. Until a new one is made, null tells
    // refreshSaveButton() that there is nothing to update.
    m_save = nullptr;
    auto* body = new QWidget(m_subjectField->parentWidget());
    body->setObjectName(u"assignBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Loading is tested first because m_offerings still holds the previous subject's rows while a
    // new subject is fetched.
    if (m_loading) {
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, body);
        spinner->setObjectName(u"assignLoading"_s);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (!m_subjectId) {
        auto* hint = widgets::makeLabel(&widgets::UiTexts::assignPickSubjectFirst, theme::TextStyle::bodyMedium, body);
        hint->setObjectName(u"assignMessage"_s);
        widgets::setTone(hint, widgets::Tone::muted);
        column->addWidget(hint);
    } else if (m_offerings.isEmpty()) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::assignNoClasses, theme::TextStyle::bodyMedium, body);
        none->setObjectName(u"assignMessage"_s);
        widgets::setTone(none, widgets::Tone::muted);
        column->addWidget(none);
    } else {
        if (!m_candidates.isEmpty()) {
            auto* fill = new QWidget(body);
            auto* wrap = new widgets::WrapLayout(fill, 8, 8);
            auto* label
                = widgets::makeLabel(&widgets::UiTexts::assignFillEmptyWith, theme::TextStyle::bodyMedium, fill);
            label->setObjectName(u"assignFillLabel"_s);
            wrap->addWidget(label);
            for (const AssignableTeacher& teacher : m_candidates) {
                // Chips are offered only for candidates marked as teaching the subject; the field
                // on each card lists all candidates.
                if (!teacher.teaches)
                    continue;
                auto* chip = new widgets::Chip(
                    {teacher.name, u"person"_s, [this, id = teacher.id] { fillEmpty(id); }, {}}, fill);
                chip->setObjectName(u"assignFillChip"_s);
                wrap->addWidget(chip);
            }
            column->addWidget(fill);
        }
        for (const OfferingAssignment& offering : m_offerings)
            column->addWidget(offeringCard(offering));
        m_save = widgets::makeButton({}, widgets::ButtonVariant::filled, body);
        m_save->setObjectName(u"assignSave"_s);
        m_save->setIcon(theme::Icon::icon(u"save"_s));
        connect(m_save, &QPushButton::clicked, this, [this] { async::run(save(), u"teaching assignments"_s); });
        column->addWidget(m_save, 0, Qt::AlignRight);
        refreshSaveButton();
    }
    m_body = body;
    // Placed right after the subject field, which keeps the body above the stretch at the end of
    // the column.
    m_column->insertWidget(m_column->indexOf(m_subjectField) + 1, body);
}

QWidget* TeachingAssignmentPage::offeringCard(const OfferingAssignment& offering)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // Created without a parent; adding the card to the body's layout in render() gives it one, and
    // the body then deletes it.
    auto* card = new QFrame;
    card->setObjectName(u"assignCard"_s);
    card->setProperty("card", true);
    card->setProperty("offeringId", offering.offeringId);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* title = widgets::makeLabel(cardTitle(offering), theme::TextStyle::titleSmall, card);
    title->setObjectName(u"assignCardTitle"_s);
    column->addWidget(title);

    QList<widgets::PickerOption<QString>> options;
    for (const AssignableTeacher& teacher : m_candidates)
        options.append({teacher.id, teacher.name, teacher.teaches ? texts.assignTeachesThis() : QString(), {}});
    // The card shows the pending choice if there is one, so a rebuild before saving does not lose
    // it from view.
    const std::optional<QString> effective = effectiveTeacher(offering);
    auto* status = new widgets::IconView(effective ? u"check_circle"_s : u"error_outline"_s, 24,
        effective ? theme::ColorRole::primary : theme::ColorRole::error, card);
    status->setObjectName(u"assignStatus"_s);
    status->setProperty("assigned", effective.has_value());
    // A choice updates the icon and the save button in place instead of calling render(), which
    // would replace this field while its own callback is running.
    auto* teacher = new widgets::PickerField<QString>(
        &widgets::UiTexts::assignTeacherLabel,
        [this, id = offering.offeringId, status = QPointer<widgets::IconView>(status)](const QString& person) {
            setPending(id, person);
            if (status) {
                status->setName(u"check_circle"_s);
                status->setColor(theme::ColorRole::primary);
                status->setProperty("assigned", true);
            }
            refreshSaveButton();
        },
        std::move(options), effective, {}, card);
    teacher->setObjectName(u"assignTeacher"_s);
    column->addWidget(teacher);
    row->addLayout(column, 1);
    row->addWidget(status, 0, Qt::AlignTop);
    return card;
}

void TeachingAssignmentPage::refreshSaveButton()
{
    // There is no button while the spinner or a message is shown.
    if (!m_save)
        return;
    m_save->setText(widgets::uiTexts().assignSaveCount(int(m_pending.size())));
    // Disabled with nothing to save and during a save, matching the checks at the start of save().
    m_save->setEnabled(!m_pending.isEmpty() && !m_saving);
}

void TeachingAssignmentPage::changeEvent(QEvent* event)
{
    // The subject field is checked because render() depends on it, and a change event may arrive
    // before the constructor has made it.
    if (event->type() == QEvent::LanguageChange && m_subjectField) {
        // The texts of the catalogue now in force.
        if (auto* header = qobject_cast<widgets::PageHeader*>(m_header))
            header->setTitle(widgets::uiTexts().assignTitle());
        // Texts set as plain strings, such as the warning and the save count, are read again only
        // by rendering. Unsaved choices survive because they live in m_pending, not in the fields.
        render();
    }
    QWidget::changeEvent(event);
}

} // namespace quillora::academics
