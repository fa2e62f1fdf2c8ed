#pragma once

#include "features/timetable/data/timetable_repository.h"
#include "features/timetable/domain/timetable_records.h"

#include "core/widgets/timetable_grid.h"
#include "data/repositories/teaching_scope.h"
#include "quillora_domain/timetable/timetable_conflicts.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::timetable {

// Who opens the page: the active school, the roles of the membership and the signed-in user's person row.
struct TimetableUser {
    QString schoolId;
    QStringList roles;
    std::optional<QString> personId; // none while the local database is not ready or without a row
};

// What the cell dialog opens with: the lesson of the cell (none for an empty cell), the working values and the
// lists its pickers offer.
struct CellEdit {
    std::optional<SlotRow> existing;
    LessonDraft draft;
    QList<SubjectRow> subjects;
    QList<NamedRow> teachers;
};

// How the cell dialog was closed.
enum class CellAnswer { none, save, remove };

// What the add dialog offers.
struct AddChoices {
    LessonDraft draft; // Monday, period 1, the first subject, no teacher, no room
    QList<SubjectRow> subjects;
    QList<NamedRow> teachers;
    int periods = 8; // the periods of the week shown, to choose from
};

// The state of the timetable page, shared by the week, its editing actions and its printing: who looks and may
// edit, what the week shows, its lessons and the school's clashes. It never draws: `changed` asks the page to
// show the state again, `notice` and `failure` carry a transient text. A write that fails leaves the week as
// it was and says so through `failure`; loads superseded by a newer choice are dropped when they complete.
class TimetablePageState : public QObject {
    Q_OBJECT
public:
    explicit TimetablePageState(QObject* parent = nullptr);

    // Start-up: the viewer, the lists of the pickers, the first week and the clashes. Without a user (signed
    // out or no active school) only ends the loading.
    QCoro::Task<> start(std::optional<TimetableUser> user);
    // Start-up on one class, as a class's page shows its week: the class scope alone, without a class picker;
    // `canEdit` is the class page's own right to change the class.
    QCoro::Task<> startForClass(QString schoolId, NamedRow shownClass, bool canEdit);
    QCoro::Task<> loadGrid();
    QCoro::Task<> loadConflicts();
    // The choices of the controls: each is shown at once and starts a new load of the week.
    QCoro::Task<> chooseScope(Scope scope);
    QCoro::Task<> chooseClass(QString classId);
    QCoro::Task<> chooseTeacher(QString teacherId);
    QCoro::Task<> chooseTeacherView(bool teacherView);

    // The cell dialog's start: none (and the break notice for the class's break period) when there is nothing to
    // open.
    QCoro::Task<std::optional<CellEdit>> openCell(int day, int period);
    // Writes what the cell dialog was closed with, then reloads the week and the clashes; nothing without an
    // answer.
    QCoro::Task<> closeCell(CellEdit edit, CellAnswer answer);
    QCoro::Task<std::optional<AddChoices>> openAdd();
    // A new lesson of the shown class where the add dialog says, even in a taken cell.
    QCoro::Task<> add(LessonDraft lesson);
    // Fills the free cells of the shown class's own week (its teaching days among Monday to Friday, its periods
    // among 1 to 6, never its break) with one demand per subject of the school, in one transaction.
    QCoro::Task<> autoFill();

    bool loading() const { return m_loading; }
    bool hasSchool() const { return m_schoolId.has_value(); }
    std::optional<QString> schoolId() const { return m_schoolId; }
    std::optional<QString> personId() const { return m_personId; }
    Viewer viewer() const { return m_viewer; }
    bool canEdit() const { return m_canEdit; }
    Scope scope() const { return m_scope; }
    QList<Scope> scopes() const { return m_classFixed ? QList {Scope::byClass} : scopesFor(m_viewer); }
    // The week stays on one class (the class page's): no scope to choose and no class picker.
    bool classFixed() const { return m_classFixed; }
    bool teacherView() const { return m_teacherView; }
    const QList<NamedRow>& classes() const { return m_classes; }
    const QList<NamedRow>& teachers() const { return m_teachers; }
    std::optional<QString> classId() const { return m_classId; }
    std::optional<QString> teacherId() const { return m_teacherId; }
    // The teacher a teacher scope shows: the signed-in person in "My schedule", the chosen one "By teacher".
    std::optional<QString> shownTeacher() const;
    const QList<widgets::TtCell>& cells() const { return m_cells; }
    std::optional<int> periodsPerDay() const { return m_periodsPerDay; }
    std::optional<int> breakPeriod() const { return m_breakPeriod; }
    const QList<domain::timetable::TimetableConflict>& conflicts() const { return m_conflicts; }
    // Editing is offered to editors in a class scope with a class shown.
    bool editsClass() const { return m_canEdit && isClassScope(m_scope) && m_classId.has_value(); }

Q_SIGNALS:
    void changed();
    void notice(const QString& text);
    void failure(const QString& text);

private:
    // Runs a write; a failure is said through `failure` and the week stays as it was. True when it went through.
    QCoro::Task<bool> written(QCoro::Task<> write);
    QCoro::Task<> reload();
    // The first week and clashes, then the end of the loading.
    QCoro::Task<> firstLoad();
    // The school's subjects and teachers, as the dialogs offer them; false when the page went away meanwhile.
    QCoro::Task<bool> readChoices(QList<SubjectRow>& subjects, QList<NamedRow>& teachers);

    TimetableRepository m_repository;
    repositories::TeachingScope m_teaching;
    std::optional<QString> m_schoolId;
    std::optional<QString> m_personId;
    Viewer m_viewer = Viewer::admin;
    bool m_canEdit = false;
    Scope m_scope = Scope::byClass;
    bool m_teacherView = false;
    QList<NamedRow> m_classes;
    QList<NamedRow> m_teachers;
    std::optional<QString> m_classId;
    std::optional<QString> m_teacherId;
    QList<widgets::TtCell> m_cells;
    std::optional<int> m_periodsPerDay;
    std::optional<int> m_breakPeriod;
    std::optional<QList<int>> m_teachingDays;
    QHash<QString, SlotRow> m_slotByCell;
    QList<domain::timetable::TimetableConflict> m_conflicts;
    bool m_loading = true;
    bool m_classFixed = false;
    int m_gridLoad = 0; // the latest load of the week; earlier ones are dropped when they complete
};

} // namespace quillora::timetable
