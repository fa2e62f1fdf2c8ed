/*
 * Drives a weekly timetable view: it sets what the user may see, reads lessons, turns them into
 * grid cells and writes lesson changes back. One of the two start methods comes first, because it
 * fills the school, scope and class that the reads and edits depend on. A changed selection then
 * goes through loadGrid alone, while a finished write goes through reload, which refreshes the
 * grid and then the clashes. The work runs in coroutines, so the object can be destroyed while one
 * is suspended; a QPointer taken beforehand tells the resumed code whether members may still be
 * touched. Results reach the page through the changed, notice and failure signals.
 */
#include "features/timetable/presentation/timetable_page_state.h"

#include "core/errors/friendly_error.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/timetable_grid.h"
#include "data/local/power_sync_db.h"
#include "features/auth/domain/role_predicates.h"
#include "quillora_domain/timetable/timetable_generator.h"
#include "quillora_domain/timetable/timetable_week.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

namespace {

namespace tt = domain::timetable;

// The lessons as the week shows them: in a class scope the subject (or, in the teacher view, the teacher)
// over the other; in a teacher scope the subject over the class; the room under both.
QList<widgets::TtCell> cellsOf(const QList<SlotRow>& slots, bool classScope, bool teacherView)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<widgets::TtCell> cells;
    for (const SlotRow& slot : slots) {
        widgets::TtCell cell;
        cell.dayOfWeek = slot.day;
        cell.period = slot.period;
        // A lesson without a subject name still gets a title, the generic subject text, so its
        // cell is not blank.
        const QString subject = slot.subjectName.value_or(texts.timetableSubject());
        if (!classScope) {
            cell.title = subject;
            cell.secondLine = slot.className;
        } else if (teacherView) {
            // The name needs both an id and a name; a lesson missing either shows as unassigned.
            cell.title = slot.teacherId && slot.teacherName ? *slot.teacherName : texts.timetableUnassigned();
            cell.secondLine = slot.subjectName;
        } else {
            cell.title = subject;
            // Without a teacher id the second line stays unset; unlike the teacher view, no
            // unassigned text is put here.
            if (slot.teacherId)
                cell.secondLine = slot.teacherName;
        }
        if (!slot.room.isEmpty())
            cell.thirdLine = texts.subClassRoomLine(slot.room);
        cells.append(cell);
    }
    return cells;
}

} // namespace

TimetablePageState::TimetablePageState(QObject* parent)
    : QObject(parent)
{
}

// Gives the person whose week a teacher scope loads: the signed-in one or the chosen one. Empty
// means a class scope or nobody known yet, and loadGrid then reads no teacher lessons.
std::optional<QString> TimetablePageState::shownTeacher() const
{
    if (m_scope == Scope::mySchedule)
        return m_personId;
    if (m_scope == Scope::byTeacher)
        return m_teacherId;
    return std::nullopt;
}

// Without a user it only ends the loading state. Otherwise the roles decide the viewer, and the
// viewer decides the scopes and which lists are read before the first load.
QCoro::Task<> TimetablePageState::start(std::optional<TimetableUser> user)
{
    QPointer<TimetablePageState> self(this);
    if (!user) {
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    m_schoolId = user->schoolId;
    m_canEdit = auth::canEditAnyMarks(user->roles);
    m_viewer = viewerFor(user->roles);
    // The first scope offered is the opening one, so scopesFor must return at least one for every
    // viewer.
    m_scope = scopesFor(m_viewer).first();
    m_personId = local::powerSyncReady ? user->personId : std::nullopt;
    if (m_viewer == Viewer::teacher) {
        auto taught = m_teaching.subClasses(false, m_personId, user->schoolId);
        const QList<repositories::SubClassScope> classes = co_await taught;
        if (!self)
            co_return;
        // Cleared first, so that a second start does not list the classes twice.
        m_classes.clear();
        for (const repositories::SubClassScope& scope : classes)
            m_classes.append({scope.id, scope.name});
    } else if (m_viewer == Viewer::admin && local::powerSyncReady) {
        auto classes = m_repository.allClasses(user->schoolId);
        const QList<NamedRow> allClasses = co_await classes;
        auto teachers = m_repository.allTeachers(user->schoolId);
        const QList<NamedRow> allTeachers = co_await teachers;
        if (!self)
            co_return;
        m_classes = allClasses;
        m_teachers = allTeachers;
        // Preselecting the first class gives a class scope a week to load at once; the teacher
        // branch above makes no such choice.
        if (!m_classes.isEmpty())
            m_classId = m_classes.first().id;
    }
    auto load = firstLoad();
    co_await load;
}

// Shows one given class with the admin viewer's class scope, but the right to edit comes from the
// caller and not from roles.
QCoro::Task<> TimetablePageState::startForClass(QString schoolId, NamedRow shownClass, bool canEdit)
{
    m_schoolId = std::move(schoolId);
    m_canEdit = canEdit;
    m_viewer = Viewer::admin;
    m_scope = Scope::byClass;
    // From here on chooseClass returns without doing anything, so the page cannot leave this
    // class.
    m_classFixed = true;
    // The id has to be copied before the next line moves the row into the list.
    m_classId = shownClass.id;
    m_classes = {std::move(shownClass)};
    auto load = firstLoad();
    co_await load;
}

QCoro::Task<> TimetablePageState::firstLoad()
{
    QPointer<TimetablePageState> self(this);
    auto load = reload();
    co_await load;
    if (!self)
        co_return;
    // Loading ends only after both the grid and the clashes have been read, so the signals sent
    // during those reads still find it set.
    m_loading = false;
    Q_EMIT changed();
}

// Used after writes as well as at the start, since a changed lesson can alter the clashes as well
// as the week.
QCoro::Task<> TimetablePageState::reload()
{
    QPointer<TimetablePageState> self(this);
    auto grid = loadGrid();
    co_await grid;
    if (!self)
        co_return;
    auto clashes = loadConflicts();
    co_await clashes;
}

QCoro::Task<> TimetablePageState::loadGrid()
{
    if (!local::powerSyncReady)
        co_return;
    QPointer<TimetablePageState> self(this);
    // Numbers each load so that a late answer cannot overwrite a newer one. If class A starts load
    // 4 and class B then starts load 5, A's answer finds 5 in m_gridLoad and is dropped.
    const int load = ++m_gridLoad;
    // Scope and view are copied before the first suspension, so the cells are built for the
    // selection the lessons were read for.
    const bool classScope = isClassScope(m_scope);
    const bool teacherView = m_teacherView;
    // Stays at its defaults in a teacher scope or with no class chosen, and those defaults then
    // replace the previous class's week shape below.
    WeekShape shape;
    QList<SlotRow> slots;
    if (classScope && m_classId) {
        auto read = m_repository.classShape(*m_classId);
        shape = co_await read;
        if (!self || load != m_gridLoad)
            co_return;
        auto lessons = m_repository.classSlots(*m_classId);
        slots = co_await lessons;
    } else if (!classScope && shownTeacher()) {
        auto lessons = m_repository.teacherSlots(*shownTeacher());
        slots = co_await lessons;
    }
    if (!self || load != m_gridLoad)
        co_return;
    m_periodsPerDay = shape.periodsPerDay;
    m_breakPeriod = shape.breakPeriod;
    m_teachingDays = shape.teachingDays;
    // The map is refilled in a class scope only. A teacher scope leaves it empty, so openCell
    // cannot pick up a lesson from the class shown before.
    m_slotByCell.clear();
    if (classScope) {
        for (const SlotRow& slot : slots)
            m_slotByCell.insert(cellKey(slot.day, slot.period), slot);
    }
    m_cells = cellsOf(slots, classScope, teacherView);
    Q_EMIT changed();
}

// Clashes are read for the whole school, not the shown class, and only for a user who can edit.
QCoro::Task<> TimetablePageState::loadConflicts()
{
    if (!m_canEdit || !local::powerSyncReady || !m_schoolId)
        co_return;
    QPointer<TimetablePageState> self(this);
    auto read = m_repository.conflictSlots(*m_schoolId);
    const QList<tt::ConflictSlot> slots = co_await read;
    if (!self)
        co_return;
    m_conflicts = tt::detectConflicts(slots);
    Q_EMIT changed();
}

QCoro::Task<> TimetablePageState::chooseScope(Scope scope)
{
    if (!scopes().contains(scope))
        co_return;
    m_scope = scope;
    // Sent before the load so the new selection shows at once; until loadGrid finishes, the cells
    // are still those of the previous selection.
    Q_EMIT changed();
    auto load = loadGrid();
    co_await load;
}

QCoro::Task<> TimetablePageState::chooseClass(QString classId)
{
    if (m_classFixed)
        co_return;
    m_classId = classId;
    Q_EMIT changed();
    auto load = loadGrid();
    co_await load;
}

QCoro::Task<> TimetablePageState::chooseTeacher(QString teacherId)
{
    m_teacherId = teacherId;
    Q_EMIT changed();
    auto load = loadGrid();
    co_await load;
}

// The flag alters only how cellsOf fills class-scope cells, but the lessons are read again too,
// because the cells are built inside loadGrid.
QCoro::Task<> TimetablePageState::chooseTeacherView(bool teacherView)
{
    m_teacherView = teacherView;
    Q_EMIT changed();
    auto load = loadGrid();
    co_await load;
}

// Prepares the dialog's data and writes nothing; closeCell takes the result back with the answer.
// An empty result means no dialog: no school or class, no right to edit, the break period, or an
// object destroyed during the reads.
QCoro::Task<std::optional<CellEdit>> TimetablePageState::openCell(int day, int period)
{
    if (!m_schoolId || !m_classId || !editsClass())
        co_return std::nullopt;
    if (m_breakPeriod && period == *m_breakPeriod) {
        Q_EMIT notice(widgets::uiTexts().timetableBreakPeriodNotice());
        co_return std::nullopt;
    }
    CellEdit edit;
    if (m_slotByCell.contains(cellKey(day, period)))
        edit.existing = m_slotByCell.value(cellKey(day, period));
    auto lists = readChoices(edit.subjects, edit.teachers);
    if (const bool shown = co_await lists; !shown)
        co_return std::nullopt;
    edit.draft.day = day;
    edit.draft.period = period;
    if (edit.existing) {
        edit.draft.subjectId = edit.existing->subjectId;
        edit.draft.teacherId = edit.existing->teacherId;
        edit.draft.room = edit.existing->room;
    } else if (!edit.subjects.isEmpty()) {
        edit.draft.subjectId = edit.subjects.first().id;
    }
    // An existing lesson without a subject gets the school's first subject in its draft, so saving
    // it unchanged stores that subject. The copy in existing keeps its empty subject.
    if (edit.existing && !edit.existing->subjectId && !edit.subjects.isEmpty())
        edit.draft.subjectId = edit.subjects.first().id;
    co_return edit;
}

QCoro::Task<> TimetablePageState::closeCell(CellEdit edit, CellAnswer answer)
{
    if (answer == CellAnswer::none || !m_schoolId || !m_classId)
        co_return;
    QPointer<TimetablePageState> self(this);
    // The lesson id comes from the edit itself and not from the cell map, which a reload may have
    // refilled while the dialog was open.
    QCoro::Task<> write = answer == CellAnswer::remove && edit.existing ? m_repository.deleteLesson(edit.existing->id)
        : edit.existing ? m_repository.updateLesson(edit.existing->id, edit.draft)
                        : m_repository.insertLesson(*m_schoolId, *m_classId, edit.draft);
    auto writing = written(std::move(write));
    const bool done = co_await writing;
    // After a failed write the grid is left as it was, and written has already reported the error.
    if (!self || !done)
        co_return;
    auto load = reload();
    co_await load;
}

QCoro::Task<std::optional<AddChoices>> TimetablePageState::openAdd()
{
    if (!m_schoolId || !m_classId || !editsClass())
        co_return std::nullopt;
    AddChoices choices;
    auto lists = readChoices(choices.subjects, choices.teachers);
    if (const bool shown = co_await lists; !shown)
        co_return std::nullopt;
    if (!choices.subjects.isEmpty())
        choices.draft.subjectId = choices.subjects.first().id;
    // The periods offered are worked out from the loaded cells and day length, so they follow the
    // last finished grid load.
    choices.periods = widgets::timetable::periodsShown(m_cells, m_periodsPerDay);
    co_return choices;
}

QCoro::Task<> TimetablePageState::add(LessonDraft lesson)
{
    if (!m_schoolId || !m_classId)
        co_return;
    QPointer<TimetablePageState> self(this);
    auto writing = written(m_repository.insertLesson(*m_schoolId, *m_classId, std::move(lesson)));
    const bool done = co_await writing;
    if (!self || !done)
        co_return;
    auto load = reload();
    co_await load;
}

QCoro::Task<> TimetablePageState::autoFill()
{
    if (!m_schoolId || !m_classId || !editsClass())
        co_return;
    QPointer<TimetablePageState> self(this);
    // School and class are copied so that the reads and the insert concern the same class, even if
    // another is chosen during a suspension.
    const QString schoolId = *m_schoolId;
    const QString classId = *m_classId;
    auto readSubjects = m_repository.schoolSubjects(schoolId);
    const QList<SubjectRow> subjects = co_await readSubjects;
    if (!self)
        co_return;
    if (subjects.isEmpty()) {
        Q_EMIT notice(widgets::uiTexts().timetableAddSubjectsFirst());
        co_return;
    }
    QList<tt::SubjectDemand> demands;
    // Each subject asks for a number of periods derived from its coefficient.
    for (const SubjectRow& subject : subjects)
        demands.append({subject.id, autoFillPeriods(subject.coefficient)});
    auto readShape = m_repository.classShape(classId);
    const WeekShape shape = co_await readShape;
    auto readOccupied = m_repository.occupiedCells(classId);
    tt::OccupiedCells occupied = co_await readOccupied;
    if (!self)
        co_return;
    // The class's own week only: the cells it does not teach in count as taken.
    for (const auto& cell : tt::cellsOutsideClassWeek(shape.teachingDays, shape.periodsPerDay, shape.breakPeriod))
        occupied.insert(cell);
    const tt::TimetablePlan plan = tt::TimetableGenerator().generate(demands, occupied);
    // An empty plan ends here with a notice, so no write and no reload follow.
    if (plan.slots.isEmpty()) {
        Q_EMIT notice(widgets::uiTexts().timetableWeekFull());
        co_return;
    }
    auto writing = written(m_repository.insertAutoFill(schoolId, classId, plan.slots));
    const bool done = co_await writing;
    if (!self || !done)
        co_return;
    auto load = reload();
    co_await load;
}

// Fills the caller's lists across suspensions, so they must outlive the call; callers keep them in
// their own coroutine frame and await it. False means this object is gone and its members must not
// be touched.
QCoro::Task<bool> TimetablePageState::readChoices(QList<SubjectRow>& subjects, QList<NamedRow>& teachers)
{
    QPointer<TimetablePageState> self(this);
    const QString schoolId = m_schoolId.value_or(QString());
    auto readSubjects = m_repository.schoolSubjects(schoolId);
    subjects = co_await readSubjects;
    if (!self)
        co_return false;
    auto readTeachers = m_repository.allTeachers(schoolId);
    teachers = co_await readTeachers;
    co_return bool(self);
}

// Awaits a write and turns any exception from it into a failure signal and false, so callers need
// no try block. True speaks only for the write: the object may have gone meanwhile, which is why
// callers check their own pointer too.
QCoro::Task<bool> TimetablePageState::written(QCoro::Task<> write)
{
    QPointer<TimetablePageState> self(this);
    std::exception_ptr error;
    try {
        co_await write;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return true;
    // The signal needs a living object, but false is returned either way.
    if (self)
        Q_EMIT failure(errors::FriendlyError::from(error, widgets::uiTexts()).oneLine());
    co_return false;
}

} // namespace quillora::timetable
