/*
 * Shows a school's subjects in a table, with its subject groups on a second tab, and lets leaders
 * add, edit and delete subjects. Changes of school or roles rebuild the frame in render() and then
 * choose the list to watch in follow(); a change of person needs only follow(). Every new list
 * goes through m_subjects to renderSubjects(), which fills the table or shows an error or a
 * spinner. The add, edit and delete coroutines write through the repository and never touch the
 * table themselves, so their changes appear through the watched list.
 */
#include "features/academics/presentation/subjects_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/decimal_text.h"
#include "core/utils/sort.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/typed_delete.h"
#include "data/local/deletion_guard.h"
#include "data/local/power_sync_db.h"
#include "features/academics/data/academics_repository.h"
#include "features/academics/presentation/subject_group_section.h"
#include "features/academics/presentation/subject_providers.h"
#include "features/academics/presentation/subject_sheet.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/presentation/school_print.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

#include <set>

using namespace Qt::StringLiterals;

namespace quillora::academics {

namespace {

using Table = widgets::PaginatedTable<SubjectRow>;
using Column = widgets::TableColumn<SubjectRow>;

// Decides whether the groups tab can be edited. It is a separate test from canViewAllAcademics(),
// which governs the subjects tab, so the two tabs can differ for the same person.
bool mayEditGroups(const QStringList& roles)
{
    return roles.contains(u"principal"_s) || roles.contains(u"proprietor"_s);
}

// Missing and empty text both become "-", so a cell is never blank.
QString orDash(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : u"-"_s;
}

QList<Column> subjectTableColumns(bool withClasses)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<Column> columns;
    widgets::TextColumnOptions<SubjectRow> nameOptions;
    nameOptions.flex = 3;
    nameOptions.primary = true;
    // Sorting uses the bare name, so the elective badge that the cell text adds does not affect
    // the order.
    nameOptions.compare = utils::byText(&SubjectRow::name);
    Column name = widgets::textColumn<SubjectRow>(
        texts.subjectsColName(),
        [](const SubjectRow& row) {
            return row.isElective ? row.name + u" ("_s + widgets::uiTexts().subjectElectiveBadge() + u")"_s : row.name;
        },
        nameOptions);
    // An elective's name followed by its chip.
    name.look = [](const SubjectRow& row) {
        return widgets::TableCell::withChips(
            row.name, row.isElective ? QStringList {widgets::uiTexts().subjectElectiveBadge()} : QStringList());
    };
    columns.append(name);
    widgets::TextColumnOptions<SubjectRow> departmentOptions;
    departmentOptions.flex = 2;
    // A row without a department sorts as empty text, not as the dash shown in its cell.
    departmentOptions.compare
        = utils::byText([](const SubjectRow& row) { return row.departmentName.value_or(QString()); });
    columns.append(widgets::textColumn<SubjectRow>(
        texts.subjectsColDepartment(), [](const SubjectRow& row) { return orDash(row.departmentName); },
        departmentOptions));
    widgets::TextColumnOptions<SubjectRow> coefficientOptions;
    coefficientOptions.numeric = true;
    // Compared as numbers, so 9 comes before 10; as text, "10" would come first.
    coefficientOptions.compare = utils::byNumber([](const SubjectRow& row) { return std::optional(row.coefficient); });
    columns.append(widgets::textColumn<SubjectRow>(
        texts.subjectsCoefficient(), [](const SubjectRow& row) { return utils::plainDecimalText(row.coefficient); },
        coefficientOptions));
    if (withClasses) {
        widgets::TextColumnOptions<SubjectRow> classOptions;
        classOptions.flex = 3;
        classOptions.compare = utils::byText([](const SubjectRow& row) { return row.classes.value_or(QString()); });
        columns.append(widgets::textColumn<SubjectRow>(
            texts.subjectsColMyClasses(), [](const SubjectRow& row) { return orDash(row.classes); }, classOptions));
    }
    return columns;
}

// Builds the choices from the rows themselves, so no choice is offered that matches nothing. The
// sets drop duplicates and sort: rows in Sciences, Arts and Sciences give All, Arts, Sciences. The
// language filter is present even for an empty list, then with All alone.
QList<utils::ListFilter<SubjectRow>> subjectFilters(const QList<SubjectRow>& rows)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    std::set<QString> departments;
    std::set<QString> languages;
    for (const SubjectRow& row : rows) {
        if (row.departmentName)
            departments.insert(*row.departmentName);
        languages.insert(row.language);
    }
    QList<utils::ListFilter<SubjectRow>> filters;
    // The department filter is left out when no row has a department id.
    const bool anyDepartment
        = std::any_of(rows.begin(), rows.end(), [](const SubjectRow& row) { return row.departmentId.has_value(); });
    if (anyDepartment) {
        utils::ListFilter<SubjectRow> department {texts.subjectsColDepartment(), {{texts.commonAll(), {}}}};
        // The name is compared with an optional, so a row without a department matches none of
        // these choices and shows only under All.
        for (const QString& name : departments)
            department.options.append({name, [name](const SubjectRow& row) { return row.departmentName == name; }});
        filters.append(department);
    }
    utils::ListFilter<SubjectRow> language {texts.subjectsColLanguage(), {{texts.commonAll(), {}}}};
    for (const QString& code : languages)
        language.options.append({code, [code](const SubjectRow& row) { return row.language == code; }});
    filters.append(language);
    return filters;
}

} // namespace

SubjectsPage::SubjectsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"subjectsPage"_s);
    m_column = widgets::fillWithPageColumn(this, 1160);
    m_column->setSpacing(16);

    // An unchanged value is ignored, except while m_body is null: the first value may equal the
    // member's initial state and must still draw the page. render() runs before follow(), because
    // follow() can lead to renderSubjects(), which needs the column that render() makes.
    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        if (schoolId == m_schoolId && m_body)
            return;
        m_schoolId = schoolId;
        render();
        follow();
    });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        if (roles == m_roles && m_body)
            return;
        m_roles = roles;
        render();
        follow();
    });
    state::watch(this, auth::currentPersonIdProvider, [this](const state::AsyncValue<std::optional<QString>>& id) {
        // The person counts as known only when the value has arrived and holds an id; while it
        // loads, or with nobody signed in, personId stays empty.
        const bool known = id.hasValue() && id.value().has_value();
        const std::optional<QString> personId = known ? id.value() : std::nullopt;
        if (known == m_personKnown && personId == m_personId && m_body)
            return;
        m_personKnown = known;
        m_personId = personId;
        // No render() here, since nothing in the frame depends on the person; only the choice of
        // list does.
        follow();
    });
    // Drawn again in each new interface language.
    widgets::followLanguage(this, [this, first = true]() mutable {
        // The first call only clears the flag. Later ones rebuild the frame, because texts such as
        // the tab labels and column titles are read once, when they are built.
        if (!std::exchange(first, false))
            render();
    });
}

SubjectsPage::~SubjectsPage() = default;

// Watches the subject list that fits the school, the roles and the person now known.
void SubjectsPage::follow()
{
    // The old watch goes first, so that it cannot deliver rows of the former school or person into
    // m_subjects after the switch. Emptying m_subjects likewise keeps those rows from being drawn
    // again.
    delete m_watch;
    m_watch = nullptr;
    m_subjects = {};
    const auto onSubjects = [this](const state::AsyncValue<QList<SubjectRow>>& subjects) {
        m_subjects = subjects;
        renderSubjects();
    };
    // Leaders get every subject of the school and need no person id. Anyone else gets the subjects
    // they teach, which takes both the school and the person.
    if (m_schoolId && auth::canViewAllAcademics(m_roles)) {
        m_watch = state::watch(this, schoolSubjectsProvider(*m_schoolId), onSubjects);
    } else if (m_schoolId && m_personKnown && m_personId) {
        m_watch = state::watch(this, teacherSubjectsProvider({*m_schoolId, *m_personId}), onSubjects);
    } else {
        // With no school or no known person there is nothing to watch. A finished empty list is
        // set instead of a loading state, so that no spinner waits for rows that will not come.
        m_subjects = state::AsyncValue<QList<SubjectRow>>::data({});
        renderSubjects();
    }
}

// Redraws only when the width crosses 600: from 700 to 650 nothing happens, from 610 to 590
// render() runs and updates m_narrow. The window's width is measured, not the page's, and render()
// must use the same measure or the two would disagree and redraw needlessly.
void SubjectsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool narrow = (window() ? window()->width() : width()) < 600;
    if (narrow != m_narrow)
        render();
}

// Rebuilds everything below the page column from the school, roles, tab and width now held. It
// starts no query, so a resize or a new language shows the rows already in m_subjects.
void SubjectsPage::render()
{
    if (m_body) {
        widgets::retireWidget(m_body);
        // The table, spinner or error lives inside the body just retired. Without this reset,
        // renderSubjects() could hand new rows to the old table instead of making one in the new
        // body.
        m_subjectsBody = nullptr;
    }
    m_narrow = (window() ? window()->width() : width()) < 600;
    const int margin = m_narrow ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"subjectsBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_body = body;
    m_column->addWidget(body, 1);

    if (!m_schoolId) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::commonNoActiveSchool, theme::TextStyle::bodyLarge, body);
        none->setObjectName(u"subjectsNoSchool"_s);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
        return;
    }
    // The same test picks the whole school's list in follow() and makes rows open for editing in
    // renderSubjects(); keep the three in step.
    const bool leader = auth::canViewAllAcademics(m_roles);
    QList<QWidget*> actions;
    if (leader) {
        auto* add = widgets::makeButton(&widgets::UiTexts::subjectsAddSubject, widgets::ButtonVariant::filled, body);
        add->setObjectName(u"subjectsAdd"_s);
        add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::onPrimary));
        add->setEnabled(local::powerSyncReady);
        connect(add, &QPushButton::clicked, this, [this] { async::run(this->add(), u"subjects"_s); });
        actions << add;
    }
    column->addWidget(new widgets::PageHeader(
        {&widgets::UiTexts::subjectsEyebrowAcademicSetup, &widgets::UiTexts::navSubjects, u"menu_book"_s,
            leader ? &widgets::UiTexts::subjectsSubtitleManage : &widgets::UiTexts::subjectsSubtitleView},
        actions, body));

    // Subjects or subject groups.
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(0);
    // A button group is exclusive by default, so one tab is checked at a time. The ids 0 and 1 are
    // also the page indexes of m_views, so the order of the segments and of the addWidget() calls
    // below must match.
    auto* group = new QButtonGroup(body);
    const QList<std::pair<QString, QString>> segments {
        {u"subjectsTabButton"_s, texts.subjectsTab()}, {u"groupsTabButton"_s, texts.groupTab()}};
    for (int i = 0; i < 2; ++i) {
        auto* segment = new QPushButton(segments[i].second, body);
        segment->setObjectName(segments[i].first);
        segment->setCheckable(true);
        segment->setProperty("segment", i == 0 ? u"first"_s : u"last"_s);
        // With m_showGroups false, i = 0 gives false == false and is checked, while i = 1 gives
        // true == false and is not; with it true, the two swap.
        segment->setChecked((i == 1) == m_showGroups);
        group->addButton(segment, i);
        switchRow->addWidget(segment);
    }
    switchRow->addStretch(1);
    column->addLayout(switchRow);

    m_views = new QStackedWidget(body);
    m_views->setObjectName(u"subjectsViews"_s);
    auto* subjectsView = new QWidget(m_views);
    m_subjectsColumn = new QVBoxLayout(subjectsView);
    m_subjectsColumn->setContentsMargins(0, 0, 0, 0);
    m_views->addWidget(subjectsView);
    // Made anew in each render(), which is how a change of school or roles reaches it.
    m_views->addWidget(new SubjectGroupSection(*m_schoolId, mayEditGroups(m_roles), m_views));
    m_views->setCurrentIndex(m_showGroups ? 1 : 0);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        // Kept in a member so that the chosen tab survives the next render().
        m_showGroups = id == 1;
        m_views->setCurrentIndex(id);
    });
    column->addWidget(m_views, 1);
    renderSubjects();
}

// Draws m_subjects into the subjects tab. Called for each new list and at the end of render(), so
// it must work both with a table already in place and with none.
void SubjectsPage::renderSubjects()
{
    if (!m_body || !m_subjectsColumn)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    QWidget* next = nullptr;
    // An error wins over a value: if both are present, the message is shown and not the older
    // rows.
    if (m_subjects.hasValue() && !m_subjects.hasError()) {
        const QList<SubjectRow>& rows = m_subjects.value();
        // One row with classes is enough to add the classes column; rows without them then show
        // "-".
        const bool withClasses
            = std::any_of(rows.begin(), rows.end(), [](const SubjectRow& row) { return row.classes.has_value(); });
        Table::Fields fields;
        fields.rows = rows;
        fields.columns = subjectTableColumns(withClasses);
        fields.filters = subjectFilters(rows);
        fields.emptyPlaceholder = [] {
            auto* empty = new QWidget;
            auto* column = new QVBoxLayout(empty);
            column->setContentsMargins(0, 48, 0, 0);
            auto* text = widgets::makeLabel(&widgets::UiTexts::subjectsEmptyState, theme::TextStyle::bodyMedium, empty);
            text->setObjectName(u"subjectsEmpty"_s);
            text->setAlignment(Qt::AlignHCenter);
            widgets::setTone(text, widgets::Tone::muted);
            column->addWidget(text);
            column->addStretch(1);
            return empty;
        };
        // Without onTap the table is read-only for people who are not leaders. The QPointer guards
        // a tap that arrives after the page is gone.
        if (auth::canViewAllAcademics(m_roles)) {
            const QPointer<SubjectsPage> self(this);
            fields.onTap = [self](const SubjectRow& row) {
                if (self)
                    async::run(self->edit(row), u"subjects"_s);
            };
        }
        fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), *m_schoolId, texts.printDocSubjectList());
        // The cast gives null for a spinner, an error label or no widget at all, so only a real
        // table is reused. It takes the new fields in place, and a live update does not replace
        // the widget on screen.
        if (auto* existing = dynamic_cast<Table*>(m_subjectsBody)) {
            existing->setFields(std::move(fields));
            return;
        }
        auto* made = new Table(std::move(fields), m_subjectsColumn->parentWidget());
        made->setObjectName(u"subjectsTable"_s);
        next = made;
    } else if (m_subjects.hasError()) {
        auto* error = widgets::makeLabel(m_subjects.errorMessage(), theme::TextStyle::bodyMedium);
        error->setObjectName(u"subjectsError"_s);
        error->setAlignment(Qt::AlignCenter);
        next = error;
    } else {
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary);
        spinner->setObjectName(u"subjectsLoading"_s);
        next = spinner;
    }
    widgets::retireWidget(m_subjectsBody);
    // An empty alignment lets the table fill its cell; the centred spinner and error keep their
    // own width.
    const bool isTable = next && next->objectName() == u"subjectsTable"_s;
    m_subjectsBody = next;
    m_subjectsColumn->addWidget(m_subjectsBody, 1, isTable ? Qt::Alignment() : Qt::AlignHCenter);
}

// Runs from the add button. The repository and school id are taken before the first wait, so a
// school change or the page's destruction meanwhile cannot alter where the subject is saved.
QCoro::Task<> SubjectsPage::add()
{
    if (!m_schoolId)
        co_return;
    const QPointer<SubjectsPage> self(this);
    const QString schoolId = *m_schoolId;
    const auto repository = state::scopeFor(this).read(academicsRepositoryProvider);
    const QList<DepartmentRecord> departments = co_await repository->departments(schoolId);
    const QList<ClassRecord> classes = co_await repository->classesWithLevel(schoolId);
    if (!self)
        co_return;
    SubjectSheetInput input;
    input.adding = true;
    input.departments = departments;
    input.classes = classes;
    // The first department is preselected, so a new subject gets one even if the user leaves the
    // picker alone.
    if (!departments.isEmpty())
        input.departmentId = departments.first().id;
    const std::optional<SubjectSheetResult> result = co_await showSubjectSheet(self, input);
    // The page is not checked again here, because the remaining steps use only the coroutine's own
    // variables; the subject is saved even if the page has closed.
    if (!result || result->name.isEmpty())
        co_return;
    // The subject must be stored before its classes, since setSubjectClasses() needs the id
    // returned here.
    const QString id
        = co_await repository->addSubject(result->name, schoolId, result->coefficient, result->departmentId);
    if (!result->chosen.isEmpty()) {
        const QStringList kept = co_await repository->setSubjectClasses(schoolId, result->chosen, id);
        Q_UNUSED(kept);
    }
}

// The row is taken by value, because live updates can replace the table's rows while this
// coroutine waits.
QCoro::Task<> SubjectsPage::edit(SubjectRow row)
{
    const QPointer<SubjectsPage> self(this);
    const auto repository = state::scopeFor(this).read(academicsRepositoryProvider);
    // The school is looked up from the subject, not taken from m_schoolId, which can change during
    // the waits. If none is found, the sheet opens without departments or classes, and the classes
    // are left untouched on saving.
    const std::optional<QString> schoolId = co_await repository->schoolOfSubject(row.id);
    SubjectSheetInput input;
    input.adding = false;
    input.name = row.name;
    input.coefficientText = utils::plainDecimalText(row.coefficient);
    if (schoolId) {
        input.departments = co_await repository->departments(*schoolId);
        input.classes = co_await repository->classesWithLevel(*schoolId);
    }
    const QSet<QString> chosen = co_await repository->classesOfSubject(row.id);
    input.taughtIn = {openLevelsFor(input.classes, chosen), chosen};
    // A subject without a department stays without one unless a department is picked.
    input.departmentId = row.departmentId;
    if (!self)
        co_return;
    const std::optional<SubjectSheetResult> result = co_await showSubjectSheet(self, input);
    if (!self || !result)
        co_return;
    // Tested before the name, because a remove result carries an empty name and would otherwise
    // end at the next check with nothing deleted.
    if (result->action == SubjectSheetResult::Action::remove) {
        co_await deleteSubject(row);
        co_return;
    }
    if (result->name.isEmpty())
        co_return;
    co_await repository->updateSubject(row.id, result->name, result->departmentId, result->coefficient);
    if (!schoolId)
        co_return;
    // The returned names are those that stayed although the user had unticked them; they are
    // joined as "A, B" in a message, and an empty list shows none.
    const QStringList kept = co_await repository->setSubjectClasses(*schoolId, result->chosen, row.id);
    if (self && !kept.isEmpty())
        widgets::showTransientMessage(self, widgets::uiTexts().subjectsLevelsKept(kept.join(u", "_s)));
}

// Runs from edit() after its sheet has closed. The page is checked after each wait that is
// followed by a use of it, as it can be destroyed meanwhile.
QCoro::Task<> SubjectsPage::deleteSubject(SubjectRow row)
{
    const QPointer<SubjectsPage> self(this);
    // Asked before the confirmation, so nobody has to confirm a deletion that is then refused. A
    // blocker ends the run with its explanation and nothing is deleted.
    const std::optional<errors::DeleteBlocker> blocker = co_await local::deletionGuard.subject(row.id);
    if (!self)
        co_return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (blocker) {
        widgets::showTransientMessage(self, widgets::deleteBlockerText(texts, *blocker));
        co_return;
    }
    const QString message = texts.subjectDeleteHelp() + u"\n\n"_s + texts.recordCannotUndo();
    const QString title = texts.recordDeleteTitle(row.name);
    const widgets::ConfirmOptions options {texts.commonDelete(), true};
    const bool confirmed = co_await widgets::confirmAction(self, message, title, options);
    if (!self || !confirmed)
        co_return;
    const auto repository = state::scopeFor(this).read(academicsRepositoryProvider);
    co_await repository->deleteSubject(row.id);
    // The name comes from the copied row, as the stored subject is gone by now. The texts are
    // fetched again because the language may have changed during the waits.
    if (self)
        widgets::showTransientMessage(self, widgets::uiTexts().recordWasDeleted(row.name));
}

} // namespace quillora::academics
