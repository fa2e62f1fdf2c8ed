/*
 * Shows the promotion proposals of one class and runs their approval. The active school drives the
 * page: follow() clears the old school's state, redraws and watches the class list, a first class
 * is chosen from it, and load() computes the rows in a coroutine for renderRows() to draw.
 * Approvals go through approveRows(), which then loads the class again, so the rows shown come
 * from the repository and are not edited here. The coroutines hold a QPointer to the page, and
 * m_loadGeneration tells a current result from an outdated one.
 */
#include "features/promotion/presentation/promotion_page.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/current_person.h"
#include "features/overview/presentation/overview_strips.h"
#include "features/promotion/presentation/promotion_providers.h"
#include "features/promotion/presentation/promotion_row_view.h"
#include "quillora_domain/promotion/promotion.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::promotion {

namespace {

// Empties a column made by holder(), whose QVBoxLayout the cast relies on. Deleting a layout item
// leaves its widget alive, so the widget is retired separately. A redraw can start from a click on
// one of these widgets, such as a row's Approve button, so they are not deleted directly here.
QVBoxLayout* clearedColumn(QWidget* holder)
{
    auto* column = static_cast<QVBoxLayout*>(holder->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* gone = item->widget())
            widgets::retireWidget(gone);
        delete item;
    }
    return column;
}

QWidget* holder(const QString& name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return widget;
}

void reportFailure(QWidget* context, std::exception_ptr error)
{
    widgets::showErrorMessage(context, errors::FriendlyError::from(error, widgets::uiTexts()).oneLine());
}

} // namespace

PromotionPage::PromotionPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"promotionPage"_s);
    m_column = widgets::fillWithPageColumn(this, 1160);
    // The stretch stays last, because render() inserts each new body at index 0, above it.
    m_column->addStretch(1);
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        if (roles == m_roles)
            return;
        m_roles = roles;
        if (m_body)
            renderRows();
    });
    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        // The m_body test matters on the first call without a school: both sides are then nullopt,
        // yet the page still has to be drawn.
        if (schoolId == m_schoolId && m_body)
            return;
        m_schoolId = schoolId;
        follow();
    });
    // Drawn again in each new interface language.
    widgets::followLanguage(this, [this, first = true]() mutable {
        // std::exchange gives true on the first call only, so that call draws nothing and later
        // ones rebuild the page from the data it already holds.
        if (!std::exchange(first, false))
            render();
    });
}

PromotionPage::~PromotionPage() = default;

bool PromotionPage::narrow() const
{
    return (window() ? window()->width() : width()) < 600;
}

void PromotionPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width is the top-level window's: 599 is narrow, 600 is not. Only crossing that limit
    // causes a redraw, since margins, row layout and button size depend on it.
    if (narrow() != m_narrow && m_body)
        render();
}

void PromotionPage::follow()
{
    delete m_classesWatch;
    m_classesWatch = nullptr;
    QObject::disconnect(m_changes);
    m_classes = {};
    m_classId.reset();
    m_rows.clear();
    m_loading = false;
    // A compute still running for the previous school now has an outdated number, so its result is
    // dropped.
    ++m_loadGeneration;
    render();
    if (!m_schoolId)
        return;
    // Cards issued, pupils moved or decisions taken on another device reach the page while it is open.
    m_changes
        = state::scopeFor(this).read(promotionRepositoryProvider)->onProposalsChange(this, [this] { reloadSoon(); });
    m_classesWatch = state::watch(
        this, promotionClassesProvider(*m_schoolId), [this](const state::AsyncValue<QList<PromotionClass>>& classes) {
            m_classes = classes;
            renderPicker();
            if (!classes.hasValue() || classes.value().isEmpty() || m_classId)
                return;
            // The first class, once the list is on screen, unless one was chosen meanwhile.
            QTimer::singleShot(0, this, [this] {
                // Tested again because this runs a turn later: a class may have been picked by
                // then, or follow() may have emptied the list for another school.
                if (!m_classId && m_classes.hasValue() && !m_classes.value().isEmpty())
                    chooseClass(m_classes.value().first().id);
            });
        });
}

void PromotionPage::render()
{
    widgets::retireWidget(m_body);
    // These sat inside the retired body. Without a school they stay null, which makes
    // renderPicker() and renderRows() return at once.
    m_picker = m_results = nullptr;
    m_approveAll = nullptr;
    m_narrow = narrow();
    const int margin = m_narrow ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"promotionBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_body = body;
    m_column->insertWidget(0, body);
    if (!m_schoolId) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::promotionNoActiveSchool, theme::TextStyle::bodyLarge, body);
        none->setObjectName(u"promotionNoSchool"_s);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    auto* eyebrow = widgets::makeLabel(&widgets::UiTexts::promotionEyebrow, theme::TextStyle::labelLarge, body);
    widgets::setTone(eyebrow, widgets::Tone::muted);
    heading->addWidget(eyebrow);
    auto* title = widgets::makeLabel(&widgets::UiTexts::navPromotion, theme::TextStyle::headlineSmall, body);
    title->setObjectName(u"promotionTitle"_s);
    heading->addWidget(title);
    column->addLayout(heading);
    column->addWidget(new overview::PromotionOverviewStrip(*m_schoolId, body));
    m_picker = holder(u"promotionPicker"_s, body);
    column->addWidget(m_picker);
    m_results = holder(u"promotionResults"_s, body);
    column->addWidget(m_results);
    renderPicker();
    renderRows();
}

// Takes one of three forms: the error text alone, the picker with the loaded classes, or an empty
// picker above a busy bar while the list is not in yet.
void PromotionPage::renderPicker()
{
    if (!m_picker)
        return;
    QVBoxLayout* column = clearedColumn(m_picker);
    if (m_classes.hasError()) {
        auto* error = widgets::makeLabel(m_classes.errorMessage(), theme::TextStyle::bodyMedium, m_picker);
        error->setObjectName(u"promotionClassesError"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        column->addWidget(error);
        return;
    }
    QList<widgets::PickerOption<QString>> options;
    if (m_classes.hasValue()) {
        for (const PromotionClass& schoolClass : m_classes.value())
            options.append({schoolClass.id, schoolClass.name, {}, {}});
    }
    auto* picker = new widgets::FilterPicker<QString>(
        std::nullopt, widgets::uiTexts().promotionClassLabel(), options,
        [self = QPointer<PromotionPage>(this)](const std::optional<QString>& chosen) {
            if (self && chosen)
                self->chooseClass(*chosen);
        },
        m_classId, u"class"_s, m_picker);
    picker->setObjectName(u"promotionClassPicker"_s);
    column->addWidget(picker, 0, Qt::AlignLeft);
    if (!m_classes.hasValue()) {
        auto* bar = new QProgressBar(m_picker);
        bar->setObjectName(u"promotionClassesLoading"_s);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        column->addWidget(bar);
    }
}

// Draws the results from the current state, tested in this order: no class leaves the area blank,
// loading shows the spinner, an empty list shows the empty card, and otherwise the rows appear.
void PromotionPage::renderRows()
{
    if (!m_results)
        return;
    QVBoxLayout* column = clearedColumn(m_results);
    m_approveAll = nullptr;
    if (!m_classId)
        return;
    if (m_loading) {
        column->addWidget(
            new widgets::ProgressSpinner(32, 3, theme::ColorRole::primary, m_results), 0, Qt::AlignCenter);
        return;
    }
    if (m_rows.isEmpty()) {
        column->addWidget(new PromotionEmptyState(m_results));
        return;
    }
    const bool mayApprove = domain::promotion::mayApprovePromotion(m_roles);
    auto* card = new QFrame(m_results);
    card->setObjectName(u"promotionList"_s);
    card->setProperty("card", true);
    auto* list = new QVBoxLayout(card);
    list->setContentsMargins(0, 8, 0, 8);
    list->setSpacing(0);
    const QPointer<PromotionPage> self(this);
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        if (index > 0)
            list->addWidget(widgets::makeDivider(card));
        // The click handler captures this copy by value, so it does not depend on m_rows, which a
        // reload replaces.
        const PromotionRow row = m_rows.at(index);
        auto* view = new PromotionRowView(
            row, mayApprove, m_narrow,
            [self, row] {
                if (self)
                    self->approve(row);
            },
            card);
        // An approved pupil, or a viewer who may not approve, has no button. Rows redrawn during
        // an approval, for example by a quiet reload, must come up disabled too.
        if (QPushButton* button = view->approveButton())
            button->setEnabled(!m_approving);
        list->addWidget(view);
    }
    if (mayApprove) {
        list->addWidget(widgets::makeDivider(card));
        m_approveAll
            = widgets::makeButton(&widgets::UiTexts::promotionApproveAll, widgets::ButtonVariant::filled, card);
        m_approveAll->setObjectName(u"promotionApproveAll"_s);
        widgets::setButtonIcon(m_approveAll, u"done_all"_s);
        m_approveAll->setEnabled(!m_approving);
        connect(m_approveAll, &QPushButton::clicked, this, [this] { approveAll(); });
        auto* actions = new QHBoxLayout;
        actions->setContentsMargins(16, 8, 16, 8);
        if (m_narrow) {
            m_approveAll->setMinimumHeight(48);
            actions->addWidget(m_approveAll, 1);
        } else {
            actions->addStretch(1);
            actions->addWidget(m_approveAll);
        }
        list->addLayout(actions);
    }
    column->addWidget(card);
}

void PromotionPage::chooseClass(const QString& classId)
{
    m_classId = classId;
    renderPicker();
    load();
}

// Merges a burst of changes: three signals before the timer fires lead to one load. The flag is
// cleared before load(), so a change that arrives during the compute schedules another.
void PromotionPage::reloadSoon()
{
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadPending = false;
        load(true);
    });
}

void PromotionPage::load(bool quietly)
{
    if (!m_classId || !m_schoolId)
        return;
    // Each load makes the earlier ones outdated: if load 4 is running when another class is
    // picked, load 5 starts and the result of 4 is dropped whenever it arrives.
    const int generation = ++m_loadGeneration;
    if (!quietly) {
        m_loading = true;
        renderRows();
    }
    const auto repository = state::scopeFor(this).read(promotionRepositoryProvider);
    async::run(
        [self = QPointer<PromotionPage>(this), repository, generation, quietly, schoolId = *m_schoolId,
            classId = *m_classId]() -> QCoro::Task<> {
            QList<PromotionRow> rows;
            // Kept until after the catch, so that the test for a closed page or a newer load
            // covers success and failure alike.
            std::exception_ptr failure;
            try {
                auto computing = repository->compute(schoolId, classId);
                rows = co_await computing;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self || generation != self->m_loadGeneration)
                co_return;
            const QList<PromotionRow> shown = failure ? QList<PromotionRow>() : rows;
            // A quiet load redraws only when the rows differ. m_loading counts as well because a
            // quiet load can overtake a visible one, whose result is then dropped; without this
            // redraw the spinner would stay on screen when the rows happen to be equal.
            const bool changed = !quietly || self->m_loading || shown != self->m_rows;
            self->m_rows = shown;
            self->m_loading = false;
            if (changed)
                self->renderRows();
            if (failure)
                reportFailure(self, failure);
        },
        u"promotion: compute"_s);
}

void PromotionPage::setApproving(bool approving)
{
    m_approving = approving;
    renderRows();
}

void PromotionPage::approve(const PromotionRow& row)
{
    approveRows({row}, false);
}

void PromotionPage::approveAll()
{
    approveRows(m_rows, true);
}

// Runs one round of approvals. The rows, school, repository and question texts are captured by
// value, so a reload, a change of school or a new language meanwhile does not alter what is
// approved. Once past the question, closing the page does not end the loop, which uses only these
// captures.
void PromotionPage::approveRows(QList<PromotionRow> rows, bool ask)
{
    if (m_approving || !m_schoolId || rows.isEmpty())
        return;
    // Disabled from the question on, so that a second press cannot start a second round.
    setApproving(true);
    const auto repository = state::scopeFor(this).read(promotionRepositoryProvider);
    const widgets::UiTexts& texts = widgets::uiTexts();
    async::run(
        [self = QPointer<PromotionPage>(this), repository, rows = std::move(rows), schoolId = *m_schoolId, ask,
            question = texts.promotionApproveAllQuestion(), title = texts.promotionApproveAll()]() -> QCoro::Task<> {
            if (ask) {
                auto asking = widgets::confirmAction(self, question, title, {title});
                const bool confirmed = co_await asking;
                if (!self)
                    co_return;
                if (!confirmed) {
                    // This path does not reach load() below, so the buttons have to be enabled
                    // again here.
                    self->setApproving(false);
                    co_return;
                }
            }
            std::exception_ptr failure;
            try {
                // One pupil at a time, in the list's order.
                for (const PromotionRow& row : rows) {
                    auto approving = repository->approve(row, schoolId);
                    co_await approving;
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            // Cleared before load(), so that the rows it draws get enabled buttons. The reload
            // also follows a failure, to show what the completed calls changed.
            self->m_approving = false;
            self->load();
            if (failure)
                reportFailure(self, failure);
        },
        u"promotion: approve"_s);
}

} // namespace quillora::promotion
