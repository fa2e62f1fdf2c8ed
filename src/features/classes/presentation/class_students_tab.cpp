/*
 * Shows a class's pupils in a table and opens the pages for adding and viewing them and the sheet
 * for their subject choice. Two live streams feed it: the pupils fill the rows, the loaded flag
 * and the error, while the class's meta row only decides whether the subject column appears.
 * Changes lead to render, which replaces the whole body from those fields. The layout and the add
 * button must exist before the streams are watched, because render places the body by them.
 */
#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/sort.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/list_texts.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "data/local/power_sync_db.h"
#include "features/classes/presentation/class_providers.h"
#include "features/classes/presentation/class_tabs.h"
#include "features/classes/presentation/subject_choice_sheet.h"
#include "features/school/presentation/school_print.h"
#include "features/students/domain/student_labels.h"
#include "features/students/presentation/student_pages.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

// A missing and an empty group name both read as not chosen, and the subject count is shown either
// way. The text serves both the plain cell and the button, so the two read the same.
QString choiceSummary(const ClassStudent& student)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString group = student.groupName.value_or(QString());
    return texts.subjectChoiceSummary(group.isEmpty() ? texts.subjectChoiceNotChosen() : group, student.subjectCount);
}

// The button of a pupil's subject choice, the pencil before its text.
QPushButton* makeChoiceButton(const ClassStudent& student)
{
    auto* button = widgets::makeButton(choiceSummary(student), widgets::ButtonVariant::text);
    widgets::setButtonIcon(button, u"edit"_s);
    return button;
}

// The width the choice column needs for the widest of `students`' buttons, with the cell's padding: a button
// narrower than its text cuts it.
double choiceColumnWidth(const QList<ClassStudent>& students, double least)
{
    // Measures throwaway buttons made by the same function as the real cells, so the icon counts
    // too. With `least` 180, a widest hint of 200 and a padding of 12, the result is 200 + 24 =
    // 224; a widest hint of 150 gives 174, so 180 stays.
    int widest = 0;
    for (const ClassStudent& student : students) {
        // Nothing else owns a button without a parent, so unique_ptr deletes it at the end of each
        // turn.
        const std::unique_ptr<QPushButton> button(makeChoiceButton(student));
        widest = std::max(widest, button->sizeHint().width());
    }
    return std::max(least, double(widest + 2 * widgets::cellPaddingH));
}

} // namespace

ClassStudentsTab::ClassStudentsTab(ClassTabContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(u"classStudentsTab"_s);
    m_column = makeScrollingTabColumn(this);
    // Pupils are added where the enrolment page exists and only by those who may change the class.
    if (m_context.mayChange && students::addStudentPageFactory() && m_context.push) {
        m_add = widgets::makeButton(&widgets::UiTexts::subClassAddStudent, widgets::ButtonVariant::filled, this);
        m_add->setObjectName(u"classAddStudent"_s);
        m_add->setIcon(theme::Icon::icon(u"person_add"_s, theme::ColorRole::onPrimary));
        // Without an open local database the button stays in sight but cannot be clicked.
        m_add->setEnabled(local::powerSyncReady);
        connect(m_add, &QPushButton::clicked, this, &ClassStudentsTab::addStudent);
        m_column->addWidget(m_add, 0, Qt::AlignRight);
    }
    state::watch(this, studentsInClassProvider(m_context.subClassId),
        [this](const state::AsyncValue<QList<ClassStudent>>& students) {
            m_loaded = students.hasValue();
            m_error = students.hasError() ? students.errorMessage() : QString();
            // The list is empty when there is no value, so on its own it does not mean a class
            // without pupils; m_loaded and m_error tell the cases apart.
            m_students = students.valueOr({});
            render();
        });
    state::watch(this, subClassMetaProvider(m_context.subClassId),
        [this](const state::AsyncValue<std::optional<ClassMeta>>& meta) {
            // A loading, failed or missing meta row counts as not elective, so the table may first
            // appear without the subject column and gain it later.
            const bool elective = meta.hasValue() && meta.value() && meta.value()->allowsSubjectChoice;
            // Skips the rebuild when something else in the row changed, such as the master, since
            // render makes a new table each time.
            if (elective == m_elective)
                return;
            m_elective = elective;
            render();
        });
}

// Picks one body in a fixed order: error, loading, no pupils, table. The error comes first because
// a failure without a value also leaves m_loaded false and would look like loading. The empty list
// is judged last, or a class still loading would be shown as having no pupils.
void ClassStudentsTab::render()
{
    widgets::retireWidget(m_body);
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (!m_error.isEmpty()) {
        auto* error = widgets::makeLabel(m_error, theme::TextStyle::bodyMedium, this);
        error->setObjectName(u"classStudentsError"_s);
        error->setAlignment(Qt::AlignCenter);
        m_body = error;
    } else if (!m_loaded) {
        m_body = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, this);
        m_body->setObjectName(u"classStudentsLoading"_s);
    } else if (m_students.isEmpty()) {
        m_body = makeTabEmpty(u"people"_s, texts.subClassNoStudents(), this);
    } else {
        using Column = widgets::TableColumn<ClassStudent>;
        QList<Column> columns;
        widgets::TextColumnOptions<ClassStudent> nameOptions;
        nameOptions.flex = 2;
        nameOptions.primary = true;
        // Compares last name and first name joined into one text, not the display name that the
        // cell shows.
        nameOptions.compare = [](const ClassStudent& a, const ClassStudent& b) {
            return utils::compareText(a.lastName + a.firstName, b.lastName + b.firstName);
        };
        columns.append(widgets::textColumn<ClassStudent>(
            texts.commonStudent(), [](const ClassStudent& s) { return s.displayName(); }, nameOptions));
        Column code = widgets::textColumn<ClassStudent>(
            texts.subClassColCode(), [](const ClassStudent& s) { return widgets::shortCode(s.code); });
        // The column's text is the short code, while this look gives the full one, or a dash when
        // the code is missing or empty.
        code.look = [](const ClassStudent& s) {
            const QString full = s.code.value_or(QString());
            return widgets::TableCell::plain(full.isEmpty() ? u"-"_s : full);
        };
        code.minWidth = 100;
        columns.append(code);
        if (m_elective) {
            Column subjects = widgets::textColumn<ClassStudent>(texts.gradesStudentSubjectsCount(), &choiceSummary);
            subjects.minWidth = 180;
            // The summary becomes a button only with the right to edit choices and an open
            // database; otherwise it stays plain text.
            if (m_context.mayEditChoices && local::powerSyncReady) {
                // Measured over all the pupils, not just one page of 25, so a later page needs no
                // wider column.
                subjects.minWidth = choiceColumnWidth(m_students, subjects.minWidth);
                // The cell builder is stored in the table and its click handler in a button, so
                // they hold a guarded pointer and a copy of the context instead of relying on
                // `this`.
                const QPointer<ClassStudentsTab> self(this);
                const ClassTabContext context = m_context;
                subjects.cell = [self, context](const ClassStudent& s) -> QWidget* {
                    QPushButton* button = makeChoiceButton(s);
                    button->setObjectName(u"classChoiceButton"_s);
                    // The buttons share one object name, so the pupil's id tells them apart.
                    button->setProperty("studentId", s.id);
                    // The button is the connection's context, so the handler goes when the button
                    // does. The pupil is captured by value because the reference `s` is only good
                    // during this call.
                    QObject::connect(button, &QPushButton::clicked, button, [self, context, s] {
                        if (!self)
                            return;
                        async::run(
                            showSubjectChoiceSheet(self, context.schoolId, s.id, s.displayName(), context.subClassId),
                            u"subject choice"_s);
                    });
                    return button;
                };
            }
            columns.append(subjects);
        }
        widgets::TextColumnOptions<ClassStudent> guardianOptions;
        guardianOptions.flex = 2;
        guardianOptions.hideOnCompact = true;
        columns.append(widgets::textColumn<ClassStudent>(
            texts.subClassColGuardian(),
            [](const ClassStudent& s) {
                const QString guardian = s.guardian.value_or(QString());
                return guardian.isEmpty() ? u"-"_s : guardian;
            },
            guardianOptions));
        widgets::TextColumnOptions<ClassStudent> statusOptions;
        statusOptions.minWidth = 110;
        columns.append(widgets::textColumn<ClassStudent>(
            texts.subClassColStatus(),
            [](const ClassStudent& s) { return students::studentStatusLabel(widgets::uiTexts(), s.status); },
            statusOptions));

        widgets::PaginatedTable<ClassStudent>::Fields fields;
        fields.rows = m_students;
        fields.columns = columns;
        fields.pageSize = 25;
        // Rows get a tap handler only where both the detail page and a way to push it exist; the
        // handler keeps its own copies of both.
        if (const auto detail = students::studentDetailPageFactory(); detail && m_context.push) {
            const auto push = m_context.push;
            fields.onTap = [detail, push](const ClassStudent& s) { push(detail(s.id, s.displayName())); };
        }
        fields.printSpec = school::schoolPrintSpec(
            state::scopeFor(this), m_context.schoolId, texts.subClassPrintTitle(m_context.name));
        auto* table = new widgets::PaginatedTable<ClassStudent>(std::move(fields), this);
        table->setObjectName(u"classStudentsTable"_s);
        m_body = table;
    }
    // The add button, if there is one, holds position 0, so the body goes to 1, and otherwise to
    // 0. The stretch gives the body the height that is left.
    m_column->insertWidget(m_add ? 1 : 0, m_body, 1);
}

void ClassStudentsTab::addStudent()
{
    const auto add = students::addStudentPageFactory();
    // The method is public and can be called without the button, so the conditions for showing the
    // button are tested again; if one fails, nothing happens.
    if (!m_context.mayChange || !add || !m_context.push)
        return;
    m_context.push(add(m_context.schoolId, m_context.subClassId, std::nullopt));
}

} // namespace quillora::classes
