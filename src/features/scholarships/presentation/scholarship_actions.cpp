/*
 * Gives a pupil the control to apply for a scholarship, and staff the control and sheet to
 * recommend a pupil for one. Both routes end in the repository's apply: the pupil's passes the
 * scholarship and pupil ids, the staff's adds school, person and note. Waiting work runs in
 * coroutines under async::run that hold a QPointer to their widget, because the widget can be
 * destroyed before an answer comes. In the recommendation form, search fills the result rows, pick
 * swaps the search box for the pick box and frees the sheet's button, and submit sends and closes
 * the sheet.
 */
#include "features/scholarships/presentation/scholarship_actions.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/form_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_follow.h"
#include "features/scholarships/presentation/scholarship_providers.h"
#include "features/scholarships/presentation/scholarship_texts.h"
#include "features/scholarships/presentation/scholarship_view_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

namespace {

// Callers evaluate this in a lambda capture while their widget is still alive. The shared pointer
// then keeps the repository through every co_await, even if the widget has gone by then.
std::shared_ptr<ScholarshipRepository> repositoryFor(const QObject* widget)
{
    return state::scopeFor(widget).read(scholarshipRepositoryProvider);
}

} // namespace

StudentApply::StudentApply(const Scholarship& scholarship, QWidget* parent)
    : QWidget(parent)
    , m_scholarship(scholarship)
{
    setObjectName(u"studentApply"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Only this branch creates m_button and connects apply, so button() is null for the other
    // bases and apply may use m_button without a check.
    if (scholarship.byApplication()) {
        m_button = widgets::makeButton(&widgets::UiTexts::scholarshipApply, widgets::ButtonVariant::filled, this);
        m_button->setObjectName(u"scholarshipApply"_s);
        widgets::setButtonIcon(m_button, u"send"_s);
        connect(m_button, &QPushButton::clicked, this, &StudentApply::apply);
        row->addWidget(m_button);
        return;
    }
    // Every basis other than application and merit gets the automatic-award chip.
    const bool merit = scholarship.basis == u"merit";
    row->addWidget(scholarshipIconChip(u"auto_awesome"_s, theme::ColorRole::primary,
        merit ? &widgets::UiTexts::scholarshipMeritBased : &widgets::UiTexts::scholarshipAutomaticAward, this));
}

void StudentApply::apply()
{
    // m_busy covers the time from the click to the answer, while m_applied is never reset, so one
    // success is final for this widget.
    if (m_busy || m_applied)
        return;
    m_busy = true;
    m_button->setEnabled(false);
    async::run(
        [self = QPointer<StudentApply>(this), repository = repositoryFor(this),
            id = m_scholarship.id]() -> QCoro::Task<> {
            try {
                // The pupil's own id is looked up first because apply needs it beside the
                // scholarship's.
                auto finding = repository->myStudentId();
                const std::optional<QString> student = co_await finding;
                // Without a student id nothing is sent and no message appears; the button just
                // becomes usable again.
                if (!student) {
                    if (self) {
                        self->m_busy = false;
                        self->m_button->setEnabled(true);
                    }
                    co_return;
                }
                // self is not tested here: once the id is known the application is sent even if
                // the card has gone. Only the changes to the widget below depend on self.
                auto applying = repository->apply(id, *student);
                co_await applying;
                if (self)
                    self->showApplied();
            } catch (...) {
                // Either awaited call can land here. With the widget gone there is no button to
                // restore and nowhere to show the failure, so the exception ends here.
                if (!self)
                    co_return;
                self->m_busy = false;
                self->m_button->setEnabled(true);
                tellStepFailed(self, std::current_exception());
            }
        },
        u"scholarship apply"_s);
}

// Reached only after a successful apply. The button is hidden rather than deleted, so the pointer
// that button() returns stays valid.
void StudentApply::showApplied()
{
    m_applied = true;
    m_button->hide();
    layout()->addWidget(
        scholarshipIconChip(u"check_circle"_s, theme::ColorRole::success, &widgets::UiTexts::scholarshipApplied, this));
}

StaffRecommend::StaffRecommend(const Scholarship& scholarship, std::optional<QString> activeSchoolId, QWidget* parent)
    : QWidget(parent)
    , m_scholarship(scholarship)
    , m_schoolId(std::move(activeSchoolId))
{
    setObjectName(u"staffRecommend"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button
        = widgets::makeButton(&widgets::UiTexts::scholarshipRecommendStudent, widgets::ButtonVariant::outlined, this);
    button->setObjectName(u"scholarshipRecommendStudent"_s);
    widgets::setButtonIcon(button, u"person_add"_s);
    connect(button, &QPushButton::clicked, this, [this] {
        async::run(
            [self = QPointer<StaffRecommend>(this)]() -> QCoro::Task<> {
                if (!self)
                    co_return;
                // openRecommendSheet takes its scholarship and school by value, so the open sheet
                // does not depend on this control staying alive.
                auto opening = openRecommendSheet(self, self->m_scholarship, self->m_schoolId);
                co_await opening;
            },
            u"scholarship recommend"_s);
    });
    row->addWidget(button);
}

// Stacks two boxes of which one shows at a time: the search with its results, and the picked pupil
// with the note. pick(std::nullopt) is the way back to the search, both at the start and from the
// Change button.
RecommendForm::RecommendForm(Scholarship scholarship, std::optional<QString> activeSchoolId, QWidget* parent)
    : QWidget(parent)
    , m_scholarship(std::move(scholarship))
    , m_schoolId(std::move(activeSchoolId))
{
    setObjectName(u"recommendForm"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_searchBox = new QWidget(this);
    auto* searchColumn = new QVBoxLayout(m_searchBox);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    searchColumn->addWidget(
        widgets::makeLabel(&widgets::UiTexts::scholarshipFindStudent, theme::TextStyle::labelLarge, m_searchBox));
    m_search = new QLineEdit(m_searchBox);
    m_search->setObjectName(u"recommendSearch"_s);
    m_search->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &RecommendForm::search);
    searchColumn->addWidget(m_search);
    m_resultRows = new QVBoxLayout;
    m_resultRows->setSpacing(2);
    searchColumn->addLayout(m_resultRows);
    column->addWidget(m_searchBox);

    m_pickBox = new QWidget(this);
    auto* pickColumn = new QVBoxLayout(m_pickBox);
    pickColumn->setContentsMargins(0, 0, 0, 0);
    auto* pickRow = new QHBoxLayout;
    pickRow->addWidget(new widgets::IconView(u"person"_s, 20, theme::ColorRole::primary, m_pickBox));
    m_pickName = widgets::makeLabel({}, theme::TextStyle::bodyLarge, m_pickBox);
    m_pickName->setObjectName(u"recommendPicked"_s);
    pickRow->addWidget(m_pickName, 1);
    auto* change
        = widgets::makeButton(&widgets::UiTexts::scholarshipChangeStudent, widgets::ButtonVariant::text, m_pickBox);
    change->setObjectName(u"recommendChange"_s);
    connect(change, &QPushButton::clicked, this, [this] { pick(std::nullopt); });
    pickRow->addWidget(change);
    pickColumn->addLayout(pickRow);
    pickColumn->addWidget(
        widgets::makeLabel(&widgets::UiTexts::scholarshipRecommendationNote, theme::TextStyle::labelLarge, m_pickBox));
    m_note = new QPlainTextEdit(m_pickBox);
    m_note->setObjectName(u"recommendNote"_s);
    // Room for two lines of text plus 24 pixels: with a line spacing of 18 the field is 2 * 18 +
    // 24 = 60 high.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 24);
    pickColumn->addWidget(m_note);
    column->addWidget(m_pickBox);
    m_pickBox->hide();

    // The sheet's Recommend waits for a pupil from the first frame on.
    QTimer::singleShot(0, this, [this] { pick(std::nullopt); });
    // Focus is asked for from the event loop, after the constructor has returned. The field is
    // both the timer's context and a QPointer, so a form closed before then is left alone.
    QTimer::singleShot(0, m_search, [search = QPointer<QLineEdit>(m_search)] {
        if (search)
            search->setFocus();
    });
}

// One flag serves two reasons for blocking Recommend: no pupil picked yet, and a recommendation on
// its way. A form without a FormBusy is simply skipped.
void RecommendForm::setBusy(bool busy)
{
    if (widgets::FormBusy* flag = widgets::formBusyOf(this))
        flag->setBusy(busy);
}

void RecommendForm::search(const QString& text)
{
    // Counted before the early return, so emptying the field also overtakes a pending search. For
    // example "a" is search 1, "an" is 2 and clearing is 3; an answer to 1 or 2 then no longer
    // matches m_searches.
    const int asked = ++m_searches;
    // With no active school every text ends here with an empty list. Otherwise the earlier rows
    // stay until the newest answer replaces them.
    if (!m_schoolId || text.trimmed().isEmpty()) {
        m_results.clear();
        showResults();
        return;
    }
    async::run(
        [self = QPointer<RecommendForm>(this), repository = repositoryFor(this), school = *m_schoolId, text,
            asked]() -> QCoro::Task<> {
            auto finding = repository->schoolStudents(school, text);
            const QList<NamedRow> found = co_await finding;
            // An answer that a later keystroke's search has overtaken is dropped.
            if (!self || asked != self->m_searches)
                co_return;
            self->m_results = found;
            self->showResults();
        },
        u"scholarship pupil search"_s);
}

// Rebuilds the rows from m_results, so the old ones must be cleared first or they would pile up
// with each answer.
void RecommendForm::showResults()
{
    clearScholarshipLayout(m_resultRows);
    for (const NamedRow& pupil : m_results) {
        auto* row = widgets::makeButton(pupil.second, widgets::ButtonVariant::text, m_searchBox);
        row->setObjectName(u"recommendResult"_s);
        row->setProperty("pupilId", pupil.first);
        // The pupil is captured by copy, because m_results is replaced by the next answer. Picking
        // leaves the rows in place, so Change brings the same results back.
        connect(row, &QPushButton::clicked, this, [this, pupil] { pick(pupil); });
        m_resultRows->addWidget(row);
    }
}

// Keeps m_picked, the busy flag and the visible box in step; changing m_picked elsewhere would
// break that. The flag is worked out from m_picked, as the parameter has been moved from.
void RecommendForm::pick(std::optional<NamedRow> pupil)
{
    m_picked = std::move(pupil);
    setBusy(!m_picked);
    showPick();
}

void RecommendForm::showPick()
{
    m_searchBox->setVisible(!m_picked);
    m_pickBox->setVisible(bool(m_picked));
    if (m_picked)
        m_pickName->setText(m_picked->second);
}

// Takes the pupil, school and trimmed note at the moment of the press, so later edits do not alter
// what is sent.
void RecommendForm::submit()
{
    if (!m_picked)
        return;
    setBusy(true);
    async::run(
        [self = QPointer<RecommendForm>(this), repository = repositoryFor(this), scholarship = m_scholarship.id,
            pupil = m_picked->first, school = m_schoolId, note = m_note->toPlainText().trimmed()]() -> QCoro::Task<> {
            try {
                auto finding = repository->myPersonId();
                const std::optional<QString> person = co_await finding;
                // Unlike the pupil's own application, a missing person id does not stop the
                // sending; the empty value is passed on.
                auto applying = repository->apply(scholarship, pupil, {school, person, person, note});
                co_await applying;
                // On success the busy flag stays set, so Recommend cannot be pressed again while
                // the sheet closes.
                if (self)
                    if (widgets::AppSheet* sheet = widgets::AppSheet::of(self))
                        sheet->finish({});
            } catch (...) {
                if (!self)
                    co_return;
                self->setBusy(false);
                tellStepFailed(self, std::current_exception());
            }
        },
        u"scholarship recommendation"_s);
}

// The form is made without a parent and left to showFormSheet to place. Scholarship and school are
// captured by copy, so the factory does not refer to the caller's objects.
QCoro::Task<> openRecommendSheet(QWidget* context, Scholarship scholarship, std::optional<QString> activeSchoolId)
{
    const QString title = recommendForText(scholarship.title);
    auto showing = widgets::showFormSheet<RecommendForm>(context, title, widgets::uiTexts().scholarshipRecommend(),
        std::function<RecommendForm*(widgets::AppSheet&)>([scholarship, activeSchoolId](widgets::AppSheet&) {
            return new RecommendForm(scholarship, activeSchoolId);
        }),
        std::function<void(RecommendForm&)>([](RecommendForm& form) { form.submit(); }));
    co_await showing;
}

} // namespace quillora::scholarships
