#pragma once

#include "features/timetable/data/timetable_admin_repository.h"
#include "features/timetable/domain/timetable_records.h"

#include "quillora_domain/timetable/school_timetable_generator.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QTimer;

namespace quillora::timetable {

// The state of the timetable engine page: the shape of the week of the whole school or of one level, the
// teachers' days, and a generation that runs on a worker thread with its progress and a way to stop it. It
// never draws: `changed` asks the page to show the state again (not the inputs), `configLoaded` hands it the
// inputs of the scope, `progressed` the share of a running generation, `notice` a transient text.
class TimetableAdminState : public QObject {
    Q_OBJECT
public:
    // The four inputs as typed.
    struct Inputs {
        QString periodsPerDay = QStringLiteral("6");
        QString breakPeriod = QStringLiteral("4");
        QString closingTime = QStringLiteral("15:30");
        QString periodMinutes = QStringLiteral("45");
    };

    explicit TimetableAdminState(QString schoolId, QObject* parent = nullptr);
    ~TimetableAdminState() override;

    // Levels, teachers, their stored days, then the settings of the whole school.
    QCoro::Task<> init();
    // Changes the scope (none: the whole school) and loads its settings.
    QCoro::Task<> chooseScope(std::optional<QString> levelId);
    QCoro::Task<> loadConfig();
    // Stores the inputs and the teaching days on the school or the level, and the teachers' days; "Settings
    // saved." unless `quiet`.
    QCoro::Task<> saveSettings(bool quiet = false);
    // Saves, then generates the scope's week off the user-interface thread and stores it in one transaction.
    QCoro::Task<> generate();
    // Stops a running generation: nothing of it is stored. Closing the page does not stop one.
    void cancel();

    void setInputs(Inputs inputs) { m_inputs = std::move(inputs); }
    const Inputs& inputs() const { return m_inputs; }
    void setTeachingDay(int day, bool teaches);
    void setClearFirst(bool clear) { m_clearFirst = clear; }
    // A teacher's chip is ticked when the teacher has no days (every day) or the day is one of them.
    bool teacherDayTicked(const QString& teacherId, int day) const;
    // A teacher without days first gets the teaching days, then the day is added or removed.
    void toggleTeacherDay(const QString& teacherId, int day);

    const QList<NamedRow>& levels() const { return m_levels; }
    const QList<NamedRow>& teachers() const { return m_teachers; }
    std::optional<QString> scope() const { return m_scope; }
    // The teaching days in ascending order.
    QList<int> teachingDays() const;
    const QHash<QString, QSet<int>>& availability() const { return m_availability; }
    bool clearFirst() const { return m_clearFirst; }
    bool busy() const { return m_busy; }
    bool generating() const { return m_control != nullptr; }
    std::optional<QString> message() const { return m_message; }

Q_SIGNALS:
    void changed();
    void configLoaded();
    void progressed(int done, int total);
    void notice(const QString& text);

private:
    QCoro::Task<> runGeneration();

    QString m_schoolId;
    TimetableAdminRepository m_repository;
    QList<NamedRow> m_levels;
    QList<NamedRow> m_teachers;
    std::optional<QString> m_scope;
    Inputs m_inputs;
    QSet<int> m_teachingDays {1, 2, 3, 4, 5};
    QHash<QString, QSet<int>> m_availability;
    bool m_clearFirst = true;
    bool m_busy = false;
    std::optional<QString> m_message;
    std::shared_ptr<domain::timetable::GenerationControl> m_control;
    int m_demandCount = 0;
    QTimer* m_progressTimer;
};

} // namespace quillora::timetable
