/*
 * Lets leadership tie a counsellor to a class and shows the resulting assignments. The two halves
 * have separate sources: showChoices() builds the pickers from lists that load() reads once, while
 * showAssignments() builds the rows from a live watch. Picks pass through choose(), which keeps
 * them in members so that a rebuild can restore them. assign() and unassign() only start a
 * database write; the list changes when the watch delivers new rows, not through the write's own
 * code.
 */
#include "features/guidance/presentation/assignments_panel.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_follow.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "features/guidance/presentation/guidance_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::guidance {

namespace {

QList<widgets::PickerOption<QString>> choiceOptions(const QList<GuidanceChoice>& choices)
{
    QList<widgets::PickerOption<QString>> options;
    for (const GuidanceChoice& choice : choices)
        options.append({choice.id, choice.name, {}, {}});
    return options;
}

// Runs a write of the panel; a failure says so in a snack bar.
void runAssignmentWrite(QWidget* panel, QCoro::Task<> write)
{
    // The lambda captures nothing: the pointer and the task are parameters, which the coroutine
    // keeps in its own frame, whereas captures would vanish with this temporary lambda while the
    // write is still suspended.
    async::run(
        [](QPointer<QWidget> self, QCoro::Task<> write) -> QCoro::Task<> {
            try {
                co_await std::move(write);
            } catch (...) {
                // The panel may have been destroyed during the write, for example when the page
                // rebuilt for another school; only the message is dropped then.
                if (self)
                    widgets::showErrorMessage(
                        self, errors::FriendlyError::from(std::current_exception(), widgets::uiTexts()).oneLine());
            }
        }(QPointer<QWidget>(panel), std::move(write)),
        u"counselor assignment"_s);
}

QWidget* assignmentRow(const CounselorAssignment& assignment, std::function<void()> remove, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(u"guidanceAssignment"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    layout->addWidget(new widgets::IconView(u"support_agent"_s, 20, theme::ColorRole::onSurfaceVariant, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = widgets::makeLabel(assignment.counselorName, theme::TextStyle::titleSmall, row);
    name->setObjectName(u"guidanceAssignmentCounselor"_s);
    texts->addWidget(name);
    auto* klass = widgets::makeLabel(assignment.className, theme::TextStyle::bodySmall, row);
    klass->setObjectName(u"guidanceAssignmentClass"_s);
    widgets::setTone(klass, widgets::Tone::muted);
    texts->addWidget(klass);
    layout->addLayout(texts, 1);
    auto* close = new QToolButton(row);
    close->setObjectName(u"guidanceRemoveAssignment"_s);
    close->setIcon(theme::Icon::icon(u"close"_s));
    close->setAutoRaise(true);
    close->setToolTip(widgets::uiTexts().guidanceRemoveTooltip());
    // An icon alone gives a screen reader nothing to read, so the tooltip text doubles as the
    // spoken name.
    close->setAccessibleName(close->toolTip());
    QObject::connect(close, &QToolButton::clicked, row, std::move(remove));
    layout->addWidget(close);
    return row;
}

} // namespace

AssignmentsPanel::AssignmentsPanel(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"guidanceAssignmentsPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* title
        = widgets::makeLabel(&widgets::UiTexts::guidanceCounselorAssignments, theme::TextStyle::titleMedium, this);
    title->setObjectName(u"guidanceAssignmentsTitle"_s);
    column->addWidget(title);
    // Each half has its own layout, so one can be rebuilt in place without moving the other. Both
    // must exist before showChoices() and the watch below, which add to them.
    m_choicesBox = new QVBoxLayout;
    column->addLayout(m_choicesBox);
    m_listBox = new QVBoxLayout;
    column->addLayout(m_listBox);
    showChoices();
    state::watch(this, counselorAssignmentsProvider(m_schoolId),
        [this](const state::AsyncValue<QList<CounselorAssignment>>& assignments) {
            m_assignments = assignments;
            showAssignments();
        });
    // The first call is skipped because the choices were drawn above and the watch takes care of
    // the list. Later calls rebuild both halves from the members, without reading the database
    // again.
    widgets::followLanguage(this, [this, first = true]() mutable {
        if (std::exchange(first, false))
            return;
        showChoices();
        showAssignments();
    });
    // Waits for the event loop, so the constructor has returned before the reads start; with the
    // panel as context, the call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, &AssignmentsPanel::load);
}

void AssignmentsPanel::load()
{
    async::run(
        [](QPointer<AssignmentsPanel> self, QString schoolId) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(guidanceRepositoryProvider);
            auto readingCounselors = repository->counselors(schoolId);
            QList<GuidanceChoice> counselors = co_await std::move(readingCounselors);
            auto readingClasses = repository->subClasses(schoolId);
            QList<GuidanceChoice> classes = co_await std::move(readingClasses);
            // The panel can be destroyed during either read; the QPointer is then null and the
            // results are dropped.
            if (!self)
                co_return;
            // Stored only once both reads have succeeded: if the class read throws, the
            // counsellors just read are not kept either.
            self->m_counselors = std::move(counselors);
            self->m_classes = std::move(classes);
            self->showChoices();
        }(QPointer<AssignmentsPanel>(this), m_schoolId),
        u"guidance choices"_s);
}

void AssignmentsPanel::showChoices()
{
    widgets::retireWidget(m_choices);
    // The button belongs to the widget just retired. It stays null while no counsellors are
    // listed, and choose() tests for that.
    m_assign = nullptr;
    if (m_counselors.isEmpty()) {
        auto* none
            = widgets::makeLabel(&widgets::UiTexts::guidanceNoCounselorsOnStaff, theme::TextStyle::bodyMedium, this);
        none->setObjectName(u"guidanceNoCounselors"_s);
        none->setWordWrap(true);
        widgets::setTone(none, widgets::Tone::muted);
        m_choices = none;
        m_choicesBox->addWidget(none);
        return;
    }
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = new QFrame(this);
    card->setObjectName(u"guidanceAssignCard"_s);
    card->setProperty("card", true);
    // One choice a line, so that neither is squeezed on a narrow window.
    auto* row = new QVBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    // Each picker hands choose() its own new value with the other's current one, so picking a
    // class keeps the counsellor. Passing m_counselorId and m_classId brings the picks back after
    // a rebuild.
    auto* counselor = new widgets::FilterPicker<QString>(
        std::nullopt, texts.guidanceCounselorLabel(), choiceOptions(m_counselors),
        [this](const std::optional<QString>& id) { choose(id, m_classId); }, m_counselorId, {}, card);
    counselor->setObjectName(u"guidanceCounselorPicker"_s);
    row->addWidget(counselor, 0, Qt::AlignLeft);
    auto* klass = new widgets::FilterPicker<QString>(
        std::nullopt, texts.guidanceClassLabel(), choiceOptions(m_classes),
        [this](const std::optional<QString>& id) { choose(m_counselorId, id); }, m_classId, {}, card);
    klass->setObjectName(u"guidanceClassPicker"_s);
    row->addWidget(klass, 0, Qt::AlignLeft);
    m_assign = widgets::makeButton(&widgets::UiTexts::guidanceAssign, widgets::ButtonVariant::filled, card);
    m_assign->setObjectName(u"guidanceAssign"_s);
    m_assign->setEnabled(m_counselorId && m_classId);
    connect(m_assign, &QPushButton::clicked, this, &AssignmentsPanel::assign);
    row->addWidget(m_assign, 0, Qt::AlignRight);
    m_choices = card;
    m_choicesBox->addWidget(card);
}

// Rebuilds the whole list from m_assignments. The order of the tests matters: an error replaces
// any rows shown before, and value() is read only after valueOrNull() has shown that there is one.
void AssignmentsPanel::showAssignments()
{
    widgets::retireWidget(m_list);
    auto* body = new QWidget(this);
    body->setObjectName(u"guidanceAssignments"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = body;
    m_listBox->addWidget(body);
    if (m_assignments.hasError()) {
        auto* error = widgets::makeLabel(m_assignments.errorMessage(), theme::TextStyle::bodyMedium, body);
        error->setWordWrap(true);
        column->addWidget(error);
    } else if (!m_assignments.valueOrNull()) {
        auto* bar = new QProgressBar(body);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(4);
        column->addWidget(bar);
    } else if (m_assignments.value().isEmpty()) {
        auto* none
            = widgets::makeLabel(&widgets::UiTexts::guidanceNoAssignmentsYet, theme::TextStyle::bodyMedium, body);
        none->setObjectName(u"guidanceNoAssignments"_s);
        widgets::setTone(none, widgets::Tone::muted);
        column->addWidget(none);
    } else {
        // The click handler copies the id, since the next delivery replaces m_assignments and with
        // it the record this reference points to.
        for (const CounselorAssignment& assignment : m_assignments.value())
            column->addWidget(assignmentRow(
                assignment, [this, id = assignment.id] { unassign(id); }, body));
    }
}

void AssignmentsPanel::choose(std::optional<QString> counselorId, std::optional<QString> classId)
{
    m_counselorId = std::move(counselorId);
    m_classId = std::move(classId);
    // With a counsellor picked but no class the button stays disabled, and clearing either pick
    // disables it again.
    if (m_assign)
        m_assign->setEnabled(m_counselorId && m_classId);
}

void AssignmentsPanel::assign()
{
    // This method is public, so it can be called without the button's guard; both optionals are
    // dereferenced below.
    if (!m_counselorId || !m_classId)
        return;
    const auto repository = state::scopeFor(this).read(guidanceRepositoryProvider);
    runAssignmentWrite(this, repository->assign(*m_counselorId, m_schoolId, *m_classId));
}

void AssignmentsPanel::unassign(const QString& assignmentId)
{
    const auto repository = state::scopeFor(this).read(guidanceRepositoryProvider);
    runAssignmentWrite(this, repository->unassign(assignmentId));
}

} // namespace quillora::guidance
