#include "features/departments/presentation/departments_page.h"

#include "core/async/run.h"
#include "core/print/print_list_button.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/pickers.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/table_column.h"
#include "data/local/power_sync_db.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"
#include "features/departments/data/department_repository.h"
#include "features/departments/presentation/department_card.h"
#include "features/departments/presentation/department_detail_page.h"
#include "features/departments/presentation/department_name_sheet.h"
#include "features/school/presentation/school_print.h"
#include "quillora_domain/staff/staff_roles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::departments {

namespace {

constexpr int kGap = 16;
const QString kNoHead = u"__none__"_s;

QList<widgets::TableColumn<DepartmentRow>> printColumns()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    widgets::TextColumnOptions<DepartmentRow> wide;
    wide.flex = 3;
    widgets::TextColumnOptions<DepartmentRow> numeric;
    numeric.numeric = true;
    return {
        widgets::textColumn<DepartmentRow>(
            texts.printColDepartment(), [](const DepartmentRow& row) { return row.name; }, wide),
        widgets::textColumn<DepartmentRow>(
            texts.printColHeadOfDepartment(),
            [](const DepartmentRow& row) { return row.hod && !row.hod->isEmpty() ? *row.hod : u"-"_s; }, wide),
        widgets::textColumn<DepartmentRow>(
            texts.printColSubjects(), [](const DepartmentRow& row) { return QString::number(row.subjects); }, numeric),
    };
}

} // namespace

DepartmentsPage::DepartmentsPage(Push push, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
{
    setObjectName(u"departmentsPage"_s);
    m_column = widgets::fillWithPageColumn(this, 1160);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(kGap);
    m_column->addStretch(1);

    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        if (schoolId == m_schoolId && m_watch)
            return;
        m_schoolId = schoolId;
        follow();
    });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        if (roles == m_roles && m_watch)
            return;
        m_roles = roles;
        render();
    });
    // Drawn again in each new interface language.
    widgets::followLanguage(this, [this, first = true]() mutable {
        if (!std::exchange(first, false))
            render();
    });
}

DepartmentsPage::~DepartmentsPage() = default;

void DepartmentsPage::follow()
{
    delete m_watch;
    m_watch = nullptr;
    m_rows = {};
    if (m_schoolId) {
        m_watch = state::watch(
            this, departmentsProvider(*m_schoolId), [this](const state::AsyncValue<QList<DepartmentRow>>& rows) {
                m_rows = rows;
                render();
            });
    } else {
        render();
    }
}

int DepartmentsPage::gridColumns() const
{
    const int available = std::min(1160, window() ? window()->width() : width()) - 48;
    return available >= 1200 ? 3 : available >= 840 ? 2 : 1;
}

void DepartmentsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (gridColumns() != m_columns)
        render();
}

void DepartmentsPage::render()
{
    widgets::retireWidget(m_body);
    m_columns = gridColumns();
    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"departmentsBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    m_body = body;
    m_column->insertWidget(0, body);

    if (!m_schoolId) {
        auto* none
            = widgets::makeLabel(&widgets::UiTexts::departmentsNoActiveSchool, theme::TextStyle::bodyLarge, body);
        none->setObjectName(u"departmentsNoSchool"_s);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    const bool mayManage = auth::canCreateStudent(m_roles);
    const QList<DepartmentRow>* rows = m_rows.valueOrNull();
    const bool hasRows = rows && !rows->isEmpty() && !m_rows.hasError();

    QList<QWidget*> actions;
    auto* print = new print::PrintListButton(
        hasRows ? std::function<void()>([this] { printDepartments(); }) : std::function<void()>(), std::nullopt, body);
    print->setObjectName(u"departmentsPrint"_s);
    actions << print;
    if (mayManage) {
        auto* add = widgets::makeButton(&widgets::UiTexts::departmentsAdd, widgets::ButtonVariant::filled, body);
        add->setObjectName(u"departmentsAdd"_s);
        add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::onPrimary));
        add->setEnabled(local::powerSyncReady);
        connect(add, &QPushButton::clicked, this, &DepartmentsPage::add);
        actions << add;
    }
    column->addWidget(
        new widgets::PageHeader({&widgets::UiTexts::departmentsAcademicSetup, &widgets::UiTexts::navDepartments,
                                    u"account_tree"_s, &widgets::UiTexts::departmentsIntro},
            actions, body));

    if (m_rows.hasError()) {
        auto* error = widgets::makeLabel(m_rows.errorMessage(), theme::TextStyle::bodyMedium, body);
        error->setObjectName(u"departmentsError"_s);
        error->setWordWrap(true);
        column->addWidget(error);
    } else if (!rows) {
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, body);
        spinner->setObjectName(u"departmentsLoading"_s);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (rows->isEmpty()) {
        auto* empty = new QWidget(body);
        empty->setObjectName(u"departmentsEmpty"_s);
        auto* stack = new QVBoxLayout(empty);
        stack->setContentsMargins(24, 48, 24, 48);
        stack->addWidget(new widgets::IconView(u"account_tree"_s, 40, theme::ColorRole::onSurfaceVariant, empty), 0,
            Qt::AlignHCenter);
        auto* text = widgets::makeLabel(&widgets::UiTexts::departmentsEmptyState, theme::TextStyle::bodyLarge, empty);
        text->setObjectName(u"departmentsEmptyText"_s);
        text->setAlignment(Qt::AlignCenter);
        widgets::setTone(text, widgets::Tone::muted);
        stack->addWidget(text);
        column->addWidget(empty);
    } else {
        column->addWidget(makeGrid(body));
        auto* footer = new QHBoxLayout;
        footer->addStretch(1);
        auto* again = new print::PrintListButton([this] { printDepartments(); }, std::nullopt, body);
        again->setObjectName(u"departmentsPrintFooter"_s);
        footer->addWidget(again);
        column->addLayout(footer);
    }
}

QWidget* DepartmentsPage::makeGrid(QWidget* parent)
{
    auto* cards = new QWidget(parent);
    cards->setObjectName(u"departmentCards"_s);
    auto* grid = new QGridLayout(cards);
    grid->setSpacing(kGap);
    grid->setContentsMargins(0, 0, 0, 0);
    const bool mayManage = auth::canCreateStudent(m_roles);
    int index = 0;
    for (const DepartmentRow& row : m_rows.value()) {
        DepartmentCard::Actions actions;
        actions.open = [this, row] { open(row); };
        if (mayManage) {
            actions.assignHead = [this, row] { assignHead(row); };
            actions.rename = [this, row] { rename(row); };
            actions.remove = [this, row] { remove(row); };
        }
        auto* card = new DepartmentCard(row, actions, cards);
        card->setFixedHeight(150);
        grid->addWidget(card, index / m_columns, index % m_columns);
        ++index;
    }
    for (int c = 0; c < m_columns; ++c)
        grid->setColumnStretch(c, 1);
    return cards;
}

void DepartmentsPage::add()
{
    if (!m_schoolId)
        return;
    const QPointer<DepartmentsPage> self(this);
    async::run(
        [](QPointer<DepartmentsPage> self, QString schoolId) -> QCoro::Task<> {
            const QString title = widgets::uiTexts().departmentsAdd();
            const std::optional<QString> name = co_await askDepartmentName(self, title, QString());
            if (!self || !name || name->isEmpty())
                co_return;
            const auto repository = state::scopeFor(self).read(departmentRepositoryProvider);
            co_await repository->addDepartment(schoolId, *name);
        }(self, *m_schoolId),
        u"departments"_s);
}

void DepartmentsPage::rename(const DepartmentRow& row)
{
    const QPointer<DepartmentsPage> self(this);
    async::run(
        [](QPointer<DepartmentsPage> self, DepartmentRow row) -> QCoro::Task<> {
            const QString title = widgets::uiTexts().departmentsRenameDialogTitle();
            const std::optional<QString> name = co_await askDepartmentName(self, title, row.name);
            if (!self || !name || name->isEmpty())
                co_return;
            const auto repository = state::scopeFor(self).read(departmentRepositoryProvider);
            co_await repository->renameDepartment(row.id, *name);
        }(self, row),
        u"departments"_s);
}

void DepartmentsPage::remove(const DepartmentRow& row)
{
    const QPointer<DepartmentsPage> self(this);
    async::run(
        [](QPointer<DepartmentsPage> self, DepartmentRow row) -> QCoro::Task<> {
            const widgets::UiTexts& texts = widgets::uiTexts();
            const QString message = row.subjects < 1 ? texts.departmentsDeleteNoSubjects()
                                                     : texts.departmentsDeleteWithSubjects(row.subjects);
            const QString title = texts.recordDeleteTitle(row.name);
            const widgets::ConfirmOptions options {texts.commonDelete(), true};
            const bool confirmed = co_await widgets::confirmAction(self, message, title, options);
            if (!self || !confirmed)
                co_return;
            const auto repository = state::scopeFor(self).read(departmentRepositoryProvider);
            co_await repository->deleteDepartment(row.id);
        }(self, row),
        u"departments"_s);
}

void DepartmentsPage::assignHead(const DepartmentRow& row)
{
    if (!m_schoolId)
        return;
    // Role rows are written only where the server takes them from this user.
    const bool writeRoles = domain::staff::roleRowsWritableBy(m_roles).contains(u"hod"_s);
    const QPointer<DepartmentsPage> self(this);
    async::run(
        [](QPointer<DepartmentsPage> self, QString schoolId, DepartmentRow row, bool writeRoles) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(departmentRepositoryProvider);
            const QList<HeadCandidate> candidates = co_await repository->headCandidates(schoolId);
            if (!self)
                co_return;
            const widgets::UiTexts& texts = widgets::uiTexts();
            QList<widgets::PickerOption<QString>> options {{kNoHead, texts.departmentsNoHodOption(), {}, {}}};
            for (const HeadCandidate& candidate : candidates)
                options.append({candidate.id, candidate.name, {}, {}});
            const QString title = texts.departmentsHeadDialogTitle(row.name);
            const std::optional<QString> chosen = co_await widgets::pickOne<QString>(self, options, title);
            if (!self || !chosen)
                co_return;
            const std::optional<QString> head = *chosen == kNoHead ? std::nullopt : chosen;
            QCoro::Task<> assigning = repository->assignHead(schoolId, row.id, head, writeRoles);
            co_await std::move(assigning);
            // The head is kept; only the role waits for someone who may give it.
            if (self && head && !writeRoles)
                widgets::showTransientMessage(self, widgets::uiTexts().departmentsHodRoleNotGiven());
        }(self, *m_schoolId, row, writeRoles),
        u"departments"_s);
}

void DepartmentsPage::open(const DepartmentRow& row)
{
    if (!m_schoolId || !m_push)
        return;
    m_push(std::make_unique<DepartmentDetailPage>(
        DepartmentDetailPage::Fields {*m_schoolId, row.id, row.name, row.hodId, row.hod}));
}

void DepartmentsPage::printDepartments()
{
    if (!m_schoolId)
        return;
    const QList<DepartmentRow> rows = m_rows.valueOr({});
    async::run(school::printListWithPrompt<DepartmentRow>(
                   this, printColumns(), rows, *m_schoolId, widgets::uiTexts().printDocDepartmentList()),
        u"departments"_s);
}

} // namespace quillora::departments
