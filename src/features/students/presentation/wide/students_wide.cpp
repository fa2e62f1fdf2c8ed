/*
 * Shows the active school's pupils in a scrolling page with a header, an overview strip and a
 * table. Changes of school or roles go through follow, which draws a new frame and then watches
 * that school's rows; each delivery of rows goes to renderList, which fills only the part below
 * the strip. The frame pointers are reset together in render, and m_listColumn stays null while
 * there is no school. The photo cache belongs to the page and outlives both frames and tables.
 */
#include "features/students/presentation/wide/students_wide.h"

#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/sort.h"
#include "core/widgets/app_loading.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/retire_widget.h"
#include "data/local/power_sync_db.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/presentation/fee_status_chip.h"
#include "features/overview/presentation/overview_strips.h"
#include "features/school/presentation/school_print.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/domain/student_labels.h"
#include "features/students/presentation/student_avatar.h"
#include "features/students/presentation/student_pages.h"
#include "features/students/presentation/student_print_columns.h"
#include "features/students/presentation/student_providers.h"
#include "features/students/presentation/students_controller.h"
#include "features/students/presentation/students_placeholder.h"
#include "features/students/presentation/wide/student_cells.h"
#include "features/sync_status/presentation/sync_refresh.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

using Table = widgets::PaginatedTable<StudentView>;
using Column = widgets::TableColumn<StudentView>;

// The print columns with the cells, orderings and widths of the table.
QList<Column> tableColumns(const QPointer<StudentPictures>& pictures)
{
    // The indexes 0 to 5 rely on the order studentPrintColumns returns: name, code, class, gender,
    // fees, status. A column moved or added there needs the same change here. The references stay
    // valid because the list isn't resized while they are in use.
    QList<Column> columns = studentPrintColumns();
    Column& name = columns[0];
    name.look = [pictures](const StudentView& row) {
        // The column may outlive the photo cache, which is replaced with the school; the initials
        // then stand in.
        return pictures ? pictures->nameCell(row) : widgets::TableCell::avatar(row.initials(), row.fullName());
    };
    // Sorting goes by last name, although the cell shows the full name.
    name.compare = utils::byText(&StudentView::lastName);
    name.minWidth = 220;
    Column& code = columns[1];
    code.look = [](const StudentView& row) {
        const QString shown = row.studentCode.value_or(QString()).trimmed();
        return widgets::TableCell::line(shown.isEmpty() ? u"-"_s : shown);
    };
    code.compare = utils::byCode([](const StudentView& row) { return row.studentCode.value_or(QString()); });
    code.minWidth = 168;
    Column& className = columns[2];
    className.compare = utils::byText(&StudentView::className);
    Column& gender = columns[3];
    gender.look = [](const StudentView& row) {
        return widgets::TableCell::plain(studentGenderLabel(widgets::uiTexts(), row.gender.value_or(QString())));
    };
    gender.compare = utils::byText([](const StudentView& row) { return row.gender.value_or(QString()); });
    gender.minWidth = 110;
    gender.hideOnCompact = true;
    Column& fees = columns[4];
    fees.look = [](const StudentView& row) { return finance::feeStatusCell(row.feeStatus); };
    // Fees sort by the numeric value of the status, not by the translated label. Gender and status
    // likewise sort by what is stored, so a change of language keeps their order.
    fees.compare = utils::byNumber([](const StudentView& row) { return std::optional(double(row.feeStatus)); });
    fees.minWidth = 130;
    Column& status = columns[5];
    status.look = [](const StudentView& row) { return studentStatusCell(row.status); };
    status.compare = utils::byText(&StudentView::status);
    status.minWidth = 130;
    return columns;
}

QList<StudentFilter> tableFilters(const QList<StudentView>& rows)
{
    return StudentsController::filtersFor(rows, StudentFilterTexts::of(widgets::uiTexts()));
}

} // namespace

StudentsWide::StudentsWide(Push push, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
{
    setObjectName(u"studentsWide"_s);
    QScrollArea* scroll = nullptr;
    m_column = widgets::fillWithPageColumn(this, 1400, &scroll);
    scroll->setObjectName(u"studentsScroll"_s);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(16);
    const QPointer<StudentsWide> self(this);
    auto* refresh = new sync_status::SyncRefresh(
        scroll,
        [self](state::ProviderScope& scope) {
            // Invalidating the provider makes it read again, and the watch set in follow passes
            // the new rows to renderList. The guarded pointer covers a refresh that ends after the
            // page is gone.
            if (self && self->m_schoolId)
                scope.invalidate(studentsProvider(*self->m_schoolId));
        },
        this);
    layout()->addWidget(refresh);

    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        // m_frame is null until the first drawing, so a first value of "no school" still gets
        // through and shows its notice.
        if (schoolId == m_schoolId && m_frame)
            return;
        m_schoolId = schoolId;
        follow();
    });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        // An empty role list equals the field's initial value, so a separate flag records that the
        // roles have been delivered.
        if (roles == m_roles && m_rolesKnown)
            return;
        m_roles = roles;
        m_rolesKnown = true;
        follow();
    });
}

StudentsWide::~StudentsWide() = default;

widgets::PaginatedTableView* StudentsWide::table() const
{
    return qobject_cast<widgets::PaginatedTableView*>(m_list);
}

void StudentsWide::follow()
{
    // The school may be delivered before the roles. Waiting for both avoids a frame drawn without
    // the "Add" button and then replaced at once.
    if (!m_rolesKnown)
        return;
    // The previous school's watch and rows go before anything new is drawn, so its pupils can't be
    // listed under the new school. The frame must also exist before the new watch starts, because
    // its callback fills m_listColumn.
    delete m_watch;
    m_watch = nullptr;
    m_rows = {};
    render();
    if (m_schoolId) {
        m_watch = state::watch(
            this, studentsProvider(*m_schoolId), [this](const state::AsyncValue<QList<StudentView>>& rows) {
                m_rows = rows;
                renderList();
            });
    }
}

void StudentsWide::render()
{
    widgets::retireWidget(m_frame);
    // These three live inside the retired frame and must not be used after it. Clearing them also
    // makes renderList return early until a new list column exists.
    m_header = nullptr;
    m_list = nullptr;
    m_listColumn = nullptr;
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* frame = new QWidget(m_column->parentWidget());
    frame->setObjectName(u"studentsFrame"_s);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_frame = frame;
    m_column->insertWidget(0, frame, 1);
    if (!m_schoolId) {
        column->addWidget(makeStudentsPlaceholder(u"people"_s, texts.studentsPageNoActiveSchoolTitle(),
                              texts.studentsPageNoActiveSchoolSubtitle(), u"studentsNoSchool"_s, frame),
            1);
        return;
    }
    QList<QWidget*> actions;
    if (auth::canCreateStudent(m_roles)) {
        auto* add = widgets::makeButton(&widgets::UiTexts::commonAdd, widgets::ButtonVariant::filled, frame);
        add->setObjectName(u"studentsAdd"_s);
        add->setIcon(theme::Icon::icon(u"person_add"_s, theme::ColorRole::onPrimary));
        add->setEnabled(local::powerSyncReady);
        connect(add, &QPushButton::clicked, this, &StudentsWide::addStudent);
        actions << add;
    }
    m_header = new widgets::PageHeader(
        {&widgets::UiTexts::studentsPageEyebrow, &widgets::UiTexts::navStudents, u"people"_s, {}}, actions, frame);
    m_header->setObjectName(u"studentsHeader"_s);
    column->addWidget(m_header);
    column->addWidget(new overview::StudentsOverviewStrip(*m_schoolId, m_roles, frame));
    auto* list = new QWidget(frame);
    m_listColumn = new QVBoxLayout(list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list, 1);
}

void StudentsWide::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The header titles and the button receive text getters, whereas the count, the notices and
    // the table are given finished strings, so renderList has to produce those again.
    if (event->type() == QEvent::LanguageChange)
        renderList();
}

void StudentsWide::renderList()
{
    if (!m_schoolId || !m_listColumn)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    QWidget* parent = m_listColumn->parentWidget();
    // The count is set only from a good result; after an error the header keeps the last one.
    if (m_rows.hasValue() && !m_rows.hasError())
        m_header->setSubtitle(texts.studentsPageEnrolledCount(int(m_rows.value().size())));
    QWidget* next = nullptr;
    // The order of the cases matters: an error wins even if older rows are still held, and the
    // loading sign appears only when there are no rows to show. A reload that keeps its value
    // therefore leaves the table in place.
    if (m_rows.hasError()) {
        next = makeStudentsPlaceholder(
            u"error_outline"_s, texts.studentsPageLoadErrorTitle(), m_rows.errorMessage(), u"studentsError"_s, parent);
    } else if (!m_rows.hasValue()) {
        next = new widgets::AppLoading(48, parent);
        next->setObjectName(u"studentsLoading"_s);
    } else if (m_rows.value().isEmpty()) {
        // An empty list means "no pupils" only while the local database is ready; before that the
        // notice says that the sync is awaited.
        next = local::powerSyncReady ? makeStudentsPlaceholder(u"people"_s, texts.studentsPageEmptyTitle(),
                   texts.studentsPageEmptySubtitle(), u"studentsEmpty"_s, parent)
                                     : makeStudentsPlaceholder(u"sync"_s, texts.studentsPageWaitingForSyncTitle(),
                                         texts.studentsPageSyncingSubtitle(), u"studentsEmpty"_s, parent);
    } else {
        const QList<StudentView>& rows = m_rows.value();
        Table::Fields fields;
        fields.rows = rows;
        // The cache is kept across new rows of the same school, so photos already loaded are not
        // watched again. Its references are built with the school id, so another school needs a
        // new one. This has to precede tableColumns, which captures the pointer.
        if (!m_pictures || m_pictures->schoolId() != *m_schoolId) {
            delete m_pictures;
            const QPointer<StudentsWide> self(this);
            m_pictures = new StudentPictures(
                *m_schoolId,
                [self] {
                    // table() is null while a notice or the loading sign is shown, and then there
                    // are no cells to update.
                    if (self && self->table())
                        self->table()->updateCells();
                },
                this);
        }
        fields.columns = tableColumns(m_pictures);
        fields.filters = tableFilters(rows);
        fields.pageSize = 25;
        fields.pageSizeChoices = {10, 25, 50, 100};
        // Without a registered detail page or a push function, onTap stays unset.
        if (studentDetailPageFactory() && m_push) {
            const QPointer<StudentsWide> self(this);
            fields.onTap = [self](const StudentView& row) {
                if (self)
                    self->open(row);
            };
        }
        try {
            fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), *m_schoolId, texts.printDocStudentList());
        } catch (...) {
            // Without the school's record (no backend client) the list still prints, under its title alone.
            print::TablePrintSpec spec;
            spec.title = texts.printDocStudentList();
            fields.printSpec = spec;
        }
        // A table already on show takes the new fields and stays the same widget; the return skips
        // the replacement below. The typed table is a template, which can't carry Q_OBJECT, so
        // dynamic_cast finds it here, while table() uses qobject_cast for the base class.
        if (auto* existing = dynamic_cast<Table*>(m_list)) {
            existing->setFields(std::move(fields));
            return;
        }
        auto* table = new Table(std::move(fields), parent);
        table->setObjectName(u"studentsTable"_s);
        next = table;
    }
    // Reached when the kind of content changes or a notice is made anew, so the old widget gives
    // way to the new one.
    widgets::retireWidget(m_list);
    m_list = next;
    m_listColumn->addWidget(next, 1);
    next->show();
}

void StudentsWide::addStudent()
{
    // The conditions are tested again at the click, because the button's enabled state was set
    // when the frame was drawn.
    const auto add = addStudentPageFactory();
    if (!add || !m_push || !m_schoolId || !local::powerSyncReady)
        return;
    m_push(add(*m_schoolId, QString(), std::nullopt));
}

void StudentsWide::open(const StudentView& row)
{
    const auto detail = studentDetailPageFactory();
    if (detail && m_push)
        m_push(detail(row.id, row.fullName()));
}

} // namespace quillora::students
