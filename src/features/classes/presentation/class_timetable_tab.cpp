/*
 * Builds the timetable tab of one class: a student/teacher switch, a body that shows the class's
 * lessons, and an add button for those who may change them. The lessons come from a watched
 * provider and the settings from a single read. Both store their result in members and then call
 * render(), which replaces the body from that state. Adding a lesson runs as a coroutine through a
 * sheet, a slot check and sometimes a confirmation before anything is written. Each pause in it
 * may outlast the tab, so the tab is held by QPointer and tested again before it is used.
 */
#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/timetable_grid.h"
#include "data/local/power_sync_db.h"
#include "features/classes/presentation/class_providers.h"
#include "features/classes/presentation/class_tabs.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

// The sheet's values while it is open.
struct LessonDraft {
    // Day and period start at 1, the value their pickers open on, so the draft is right even if
    // the user touches neither picker.
    int day = 1;
    int period = 1;
    // Null until a subject is known. addPeriod() fills in the first subject, so it stays null only
    // when the school's list is empty and nothing was picked.
    std::optional<QString> subjectId;
    // Null stands for a lesson without an assigned teacher, which is also the picker's opening
    // choice.
    std::optional<QString> teacherId;
    QString room;
};

// Makes one cell per lesson, in list order, so two lessons in the same slot give two cells with
// the same day and period. A lesson with subject Maths, no teacher and room B2 gets the title
// Maths and an empty second line in the student view. In the teacher view its title is the
// "unassigned" text and Maths moves to the second line.
QList<widgets::TtCell> cellsOf(const QList<ClassLesson>& lessons, bool teacherView)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<widgets::TtCell> cells;
    for (const ClassLesson& lesson : lessons) {
        widgets::TtCell cell;
        cell.dayOfWeek = lesson.dayOfWeek;
        cell.period = lesson.period;
        if (teacherView) {
            // The title always gets a fallback text, while the second line takes the optional
            // value as it is and may stay empty.
            cell.title = lesson.teacher.value_or(texts.subClassUnassigned());
            cell.secondLine = lesson.subject;
        } else {
            cell.title = lesson.subject.value_or(texts.timetableSubject());
            cell.secondLine = lesson.teacher;
        }
        // An empty room leaves the third line unset instead of showing a room label with nothing
        // after it.
        if (!lesson.room.isEmpty())
            cell.thirdLine = texts.subClassRoomLine(lesson.room);
        cells.append(cell);
    }
    return cells;
}

} // namespace

// Lays out the parts that stay for the tab's whole life, then starts the two sources of data. They
// may finish in either order, since each one stores its own part and redraws from whatever is
// there.
ClassTimetableTab::ClassTimetableTab(ClassTabContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(u"classTimetableTab"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 12, 0, 12);
    m_column->setSpacing(12);
    auto* views = new QWidget(this);
    views->setObjectName(u"timetableViews"_s);
    auto* row = new QHBoxLayout(views);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(views);
    const QList<std::pair<QString, bool>> segments {
        {texts.subClassStudentView(), false}, {texts.subClassTeacherView(), true}};
    for (const auto& [label, teacher] : segments) {
        auto* segment = widgets::makeButton(label, widgets::ButtonVariant::outlined, views);
        segment->setObjectName(teacher ? u"timetableTeacherView"_s : u"timetableStudentView"_s);
        segment->setCheckable(true);
        // Checks the segment that matches the current view, so the switch and the first drawn grid
        // agree.
        segment->setChecked(teacher == m_teacherView);
        group->addButton(segment);
        connect(segment, &QPushButton::clicked, this, [this, teacher] { setTeacherView(teacher); });
        row->addWidget(segment, 1);
    }
    group->setExclusive(true);
    // The switch takes index 0 of the column, and render() relies on that when it inserts the body
    // at index 1.
    m_column->addWidget(views, 0, Qt::AlignLeft);
    if (m_context.mayChange) {
        auto* add = widgets::makeButton(texts.subClassAddPeriod(), widgets::ButtonVariant::filled, this);
        add->setObjectName(u"classAddPeriod"_s);
        add->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::onPrimary));
        add->setEnabled(local::powerSyncReady);
        connect(add, &QPushButton::clicked, this, &ClassTimetableTab::addPeriod);
        // Added before any body exists. The body later goes in at index 1 and pushes this button
        // down, so the order on screen is switch, body, add button.
        m_column->addWidget(add, 0, Qt::AlignRight);
    }
    // Copies the three outcomes into members: a value sets m_loaded, an error fills m_error, and
    // without a value the list is empty. m_loaded is what lets render() tell a list still on its
    // way from one that is really empty.
    state::watch(
        this, classLessonsProvider(m_context.subClassId), [this](const state::AsyncValue<QList<ClassLesson>>& lessons) {
            m_loaded = lessons.hasValue();
            m_error = lessons.hasError() ? lessons.errorMessage() : QString();
            m_lessons = lessons.valueOr({});
            render();
        });
    // The lambda captures nothing and takes its data as parameters, because a coroutine copies its
    // parameters into its own frame, while captures would die with the temporary lambda at the
    // first suspension.
    async::run(
        [](QPointer<ClassTimetableTab> self, QString subClassId) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(classDetailRepositoryProvider);
            const TimetableSettings settings = co_await repository->timetableSettings(subClassId);
            // The tab may have been closed during the read; the QPointer is null then and no
            // member may be touched.
            if (!self)
                co_return;
            self->m_settings = settings;
            self->render();
        }(QPointer<ClassTimetableTab>(this), m_context.subClassId),
        u"timetable tab"_s);
}

// Switches between the two views without reading anything again: the lessons already held are only
// turned into cells differently.
void ClassTimetableTab::setTeacherView(bool teacherView)
{
    if (teacherView == m_teacherView)
        return;
    m_teacherView = teacherView;
    // The segments are in an exclusive group, where the checked button can't be unchecked
    // directly; checking the other one does that. setChecked() doesn't emit clicked, so this can't
    // call back into setTeacherView().
    for (auto* segment : findChildren<QPushButton*>()) {
        if (segment->objectName() == u"timetableTeacherView")
            segment->setChecked(teacherView);
        else if (segment->objectName() == u"timetableStudentView")
            segment->setChecked(!teacherView);
    }
    render();
}

// Picks one body in a fixed order: error, spinner, empty notice, grid. The error comes first
// because a failed load also leaves the list empty and would otherwise look like a spinner or a
// class without lessons.
void ClassTimetableTab::render()
{
    widgets::retireWidget(m_body);
    if (!m_error.isEmpty()) {
        auto* error = widgets::makeLabel(m_error, theme::TextStyle::bodyMedium, this);
        error->setAlignment(Qt::AlignCenter);
        m_body = error;
    } else if (!m_loaded) {
        m_body = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, this);
    } else if (m_lessons.isEmpty()) {
        m_body = makeTabEmpty(u"calendar_today"_s, widgets::uiTexts().subClassNoPeriods(), this);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        widgets::TimetableGrid::Fields fields;
        fields.lessons = cellsOf(m_lessons, m_teacherView);
        fields.leastDays = 5;
        // The grid can be drawn before the settings arrive. It then keeps the field defaults, and
        // the render() that follows the read puts in the real values.
        if (m_settings) {
            fields.periodsPerDay = m_settings->periods;
            fields.breakPeriod = m_settings->breakPeriod;
        }
        auto* grid = new widgets::TimetableGrid(std::move(fields), scroll);
        grid->setObjectName(u"classTimetableGrid"_s);
        scroll->setWidget(grid);
        m_body = scroll;
    }
    // Index 1 lies directly below the switch, and the stretch of 1 gives the body the spare
    // height.
    m_column->insertWidget(1, m_body, 1);
}

// Reads the choices, shows the sheet, checks the slot and then saves. Leaving at any step before
// the last writes nothing.
void ClassTimetableTab::addPeriod()
{
    if (!m_context.mayChange)
        return;
    async::run(
        [](QPointer<ClassTimetableTab> self, ClassTabContext context) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(classDetailRepositoryProvider);
            const QList<NamedSubject> subjects = co_await repository->schoolSubjects(context.schoolId, std::nullopt);
            const QList<StaffCandidate> staff = co_await repository->loadStaff(context.schoolId, std::nullopt);
            if (!self)
                co_return;
            // Shared between this coroutine and the pickers' callbacks, so the draft lives as long
            // as either still holds it.
            auto draft = std::make_shared<LessonDraft>();
            if (!subjects.isEmpty())
                draft->subjectId = subjects.first().id;
            const auto content = [draft, subjects, staff](widgets::AppSheet& sheet) -> QWidget* {
                const widgets::UiTexts& texts = widgets::uiTexts();
                auto* body = new QWidget(&sheet);
                auto* column = new QVBoxLayout(body);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(12);
                QList<widgets::PickerOption<int>> days;
                const QStringList dayNames {texts.dayMonday(), texts.dayTuesday(), texts.dayWednesday(),
                    texts.dayThursday(), texts.dayFriday()};
                // Days are numbered from 1: index 0, Monday, becomes 1 and index 4, Friday,
                // becomes 5.
                for (int d = 0; d < dayNames.size(); ++d)
                    days.append({d + 1, dayNames[d], {}, {}});
                auto* day = new widgets::PickerField<int>(
                    texts.subClassDayLabel(), [draft](const int& value) { draft->day = value; }, days, 1, {}, body);
                day->setObjectName(u"lessonDay"_s);
                column->addWidget(day);
                QList<widgets::PickerOption<int>> periods;
                for (int p = 1; p <= 8; ++p)
                    periods.append({p, texts.subClassPeriodOption(p), {}, {}});
                auto* period = new widgets::PickerField<int>(
                    texts.subClassPeriodLabel(), [draft](const int& value) { draft->period = value; }, periods, 1, {},
                    body);
                period->setObjectName(u"lessonPeriod"_s);
                column->addWidget(period);
                QList<widgets::PickerOption<QString>> subjectOptions;
                for (const NamedSubject& subject : subjects)
                    subjectOptions.append({subject.id, subject.name, {}, {}});
                auto* subject = new widgets::PickerField<QString>(
                    texts.timetableSubject(), [draft](const QString& value) { draft->subjectId = value; },
                    subjectOptions, draft->subjectId, {}, body);
                subject->setObjectName(u"lessonSubject"_s);
                column->addWidget(subject);
                QList<widgets::PickerOption<QString>> teacherOptions;
                for (const StaffCandidate& person : staff)
                    teacherOptions.append({person.id, person.name, {}, {}});
                auto* teacher = new widgets::NullablePickerField<QString>(
                    texts.subClassTeacherLabel(), teacherOptions, texts.subClassUnassigned(), std::nullopt,
                    [draft](const std::optional<QString>& value) { draft->teacherId = value; }, {}, true, body);
                teacher->setObjectName(u"lessonTeacher"_s);
                column->addWidget(teacher);
                column->addWidget(widgets::makeLabel(texts.subClassRoomLabel(), theme::TextStyle::labelLarge, body));
                auto* room = new QLineEdit(body);
                room->setObjectName(u"lessonRoom"_s);
                // With body as the context object the connection ends when the sheet's content is
                // destroyed.
                QObject::connect(
                    room, &QLineEdit::textChanged, body, [draft](const QString& text) { draft->room = text; });
                column->addWidget(room);
                return body;
            };
            const auto actions = [](widgets::AppSheet& sheet) {
                const widgets::UiTexts& texts = widgets::uiTexts();
                auto* cancel = widgets::makeButton(texts.commonCancel(), widgets::ButtonVariant::text);
                cancel->setObjectName(u"sheetCancel"_s);
                // The sheet is also the context object, so the captured reference can't be used
                // after the sheet is gone.
                QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
                auto* add = widgets::makeButton(texts.commonAdd(), widgets::ButtonVariant::filled);
                add->setObjectName(u"sheetConfirm"_s);
                QObject::connect(add, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
                return QList<QWidget*> {cancel, add};
            };
            const QString title = widgets::uiTexts().subClassAddPeriod();
            const std::optional<QVariant> answer = co_await widgets::showAppSheet(self, title, content, actions);
            // Only a true answer goes on; a missing one counts as a cancel. The draft has been
            // filled by the callbacks in the meantime.
            if (!self || !answer || !answer->toBool())
                co_return;
            // A second lesson in a slot the class already fills is added only when the user says so.
            const bool taken = co_await repository->hasLessonAt(context.subClassId, draft->day, draft->period);
            if (!self)
                co_return;
            if (taken) {
                const widgets::UiTexts& texts = widgets::uiTexts();
                widgets::ConfirmOptions options;
                options.confirmLabel = texts.commonAdd();
                const bool again = co_await widgets::confirmAction(
                    self, texts.subClassSlotTaken(), texts.subClassAddPeriod(), options);
                if (!self || !again)
                    co_return;
            }
            // Built from the draft only now, after the last question, with the same day and period
            // that the slot check used.
            NewLesson lesson {context.schoolId, context.subClassId, draft->subjectId, draft->teacherId, draft->day,
                draft->period, draft->room};
            co_await repository->addLesson(std::move(lesson));
        }(QPointer<ClassTimetableTab>(this), m_context),
        u"timetable tab"_s);
}

} // namespace quillora::classes
