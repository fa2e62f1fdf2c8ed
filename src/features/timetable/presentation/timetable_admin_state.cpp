/*
 * Holds the timetable settings being edited and runs their loading, saving and generation as
 * coroutines on the user-interface thread; only the generator itself runs on a worker. init()
 * reads levels, teachers and their days, and loadConfig() reads the settings of the current scope.
 * generate() guards against a second run and turns exceptions into a message, while
 * runGeneration() saves, reads the input, generates and stores the plan. Worker and state share
 * one control object, which carries progress one way and the cancel flag the other. The state can
 * be deleted during any wait, so a QPointer is checked before members are used again.
 */
#include "features/timetable/presentation/timetable_admin_state.h"

#include "core/errors/friendly_error.h"
#include "core/widgets/interface_texts.h"
#include "data/local/power_sync_db.h"
#include "features/timetable/data/timetable_repository.h"
#include "quillora_domain/timetable/timetable_week.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

namespace tt = domain::timetable;

namespace {
Q_LOGGING_CATEGORY(timetableLog, "quillora.timetable")
}

TimetableAdminState::TimetableAdminState(QString schoolId, QObject* parent)
    : QObject(parent)
    , m_schoolId(std::move(schoolId))
    , m_progressTimer(new QTimer(this))
{
    m_progressTimer->setInterval(50);
    // Polls the worker's counter 20 times a second, so the worker needs no signal of its own.
    // Without a control there is no run to report.
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_control)
            Q_EMIT progressed(m_control->demandsDone.load(), m_demandCount);
    });
}

TimetableAdminState::~TimetableAdminState() = default;

// The reads run one after another, and each result is stored only if the state still exists after
// the wait. Without a ready local database the defaults stay.
QCoro::Task<> TimetableAdminState::init()
{
    if (!local::powerSyncReady)
        co_return;
    QPointer<TimetableAdminState> self(this);
    auto levels = m_repository.levels(m_schoolId);
    const QList<NamedRow> levelRows = co_await levels;
    if (!self)
        co_return;
    m_levels = levelRows;
    TimetableRepository people;
    auto teachers = people.allTeachers(m_schoolId);
    const QList<NamedRow> teacherRows = co_await teachers;
    if (!self)
        co_return;
    m_teachers = teacherRows;
    auto availability = m_repository.availability(m_schoolId);
    const QHash<QString, QSet<int>> days = co_await availability;
    if (!self)
        co_return;
    m_availability = days;
    auto config = loadConfig();
    co_await config;
    // loadConfig() emits nothing when it finds no settings, so this makes sure that the levels and
    // teachers are shown in that case too.
    if (self)
        Q_EMIT changed();
}

QCoro::Task<> TimetableAdminState::chooseScope(std::optional<QString> levelId)
{
    // The scope is set and announced before its settings are read, so the picker shows the choice
    // at once while the inputs follow on `configLoaded`.
    m_scope = std::move(levelId);
    Q_EMIT changed();
    auto config = loadConfig();
    co_await config;
}

QCoro::Task<> TimetableAdminState::loadConfig()
{
    if (!local::powerSyncReady)
        co_return;
    QPointer<TimetableAdminState> self(this);
    auto read = m_repository.settings(m_schoolId, m_scope);
    const std::optional<WeekSettings> settings = co_await read;
    // Without stored settings the inputs and teaching days stay as they were, and no signal is
    // sent.
    if (!self || !settings)
        co_return;
    // A missing value becomes its default: 6 periods, 45 minutes, Monday to Friday. A missing
    // break or closing time becomes an empty field instead, not the 4 and 15:30 of a new Inputs.
    m_inputs.periodsPerDay = settings->periodsPerDay ? QString::number(*settings->periodsPerDay) : u"6"_s;
    m_inputs.breakPeriod = settings->breakPeriod ? QString::number(*settings->breakPeriod) : QString();
    m_inputs.closingTime = settings->closingTime.value_or(QString());
    m_inputs.periodMinutes = settings->periodMinutes ? QString::number(*settings->periodMinutes) : u"45"_s;
    const QList<int> days = tt::parseTeachingDays(settings->days.value_or(u"1,2,3,4,5"_s));
    m_teachingDays = QSet<int>(days.begin(), days.end());
    Q_EMIT configLoaded();
    Q_EMIT changed();
}

void TimetableAdminState::setTeachingDay(int day, bool teaches)
{
    if (teaches)
        m_teachingDays.insert(day);
    else
        m_teachingDays.remove(day);
    Q_EMIT changed();
}

QList<int> TimetableAdminState::teachingDays() const
{
    // A QSet has no fixed order, so the days are sorted for the chips, the stored text and the
    // generator.
    QList<int> days(m_teachingDays.begin(), m_teachingDays.end());
    std::sort(days.begin(), days.end());
    return days;
}

bool TimetableAdminState::teacherDayTicked(const QString& teacherId, int day) const
{
    // value() gives an empty set for a teacher without an entry, which counts as available every
    // day.
    const QSet<int> days = m_availability.value(teacherId);
    return days.isEmpty() || days.contains(day);
}

void TimetableAdminState::toggleTeacherDay(const QString& teacherId, int day)
{
    // Starts from what the chips show. With teaching days 1 to 5 and no entry, a click on 3 first
    // stores {1,2,3,4,5} and then removes 3, leaving {1,2,4,5}; starting from an empty set would
    // lose the other four.
    if (!m_availability.contains(teacherId))
        m_availability.insert(teacherId, m_teachingDays);
    QSet<int>& days = m_availability[teacherId];
    if (days.contains(day))
        days.remove(day);
    else if (!days.isEmpty())
        days.insert(day);
    Q_EMIT changed();
}

QCoro::Task<> TimetableAdminState::saveSettings(bool quiet)
{
    QPointer<TimetableAdminState> self(this);
    SettingsWrite write;
    bool ok = false;
    // An empty or unreadable number of periods is stored as 6, whereas unreadable minutes leave
    // periodMinutes unset. `ok` is set afresh by each toInt().
    const int periods = m_inputs.periodsPerDay.trimmed().toInt(&ok);
    write.periodsPerDay = ok ? periods : 6;
    write.breakPeriod = tt::breakPeriodFromInput(m_inputs.breakPeriod);
    write.days = tt::teachingDaysText(teachingDays());
    write.closingTime = m_inputs.closingTime;
    const int minutes = m_inputs.periodMinutes.trimmed().toInt(&ok);
    if (ok)
        write.periodMinutes = minutes;
    QStringList teachers;
    for (const NamedRow& teacher : m_teachers)
        teachers.append(teacher.id);
    auto save = m_repository.saveSettings(m_schoolId, m_scope, write, teachers, m_availability);
    co_await save;
    if (self && !quiet)
        Q_EMIT notice(widgets::uiTexts().timetableAdminSettingsSaved());
}

QCoro::Task<> TimetableAdminState::generate()
{
    // One run at a time: m_busy stays set from here to the end, through saving and storing as
    // well.
    if (m_busy)
        co_return;
    QPointer<TimetableAdminState> self(this);
    m_busy = true;
    m_message.reset();
    Q_EMIT changed();
    // The exception is kept and handled after the catch block, so that the lines below clean up in
    // the same way after success, failure and cancelling.
    std::exception_ptr error;
    try {
        auto run = runGeneration();
        co_await run;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        m_message
            = widgets::uiTexts().timetableAdminFailed(errors::FriendlyError::from(error, widgets::uiTexts()).oneLine());
    // Dropping the control ends generating(), and it must happen before `changed` so that the page
    // hides Cancel and the bar in the same render.
    m_control.reset();
    m_progressTimer->stop();
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> TimetableAdminState::runGeneration()
{
    QPointer<TimetableAdminState> self(this);
    auto save = saveSettings();
    co_await save;
    if (!self)
        co_return;
    // Periods per day are held to 1..12 whatever was typed.
    const int periodsPerDay = tt::periodsPerDayFromInput(m_inputs.periodsPerDay);
    const std::optional<int> breakPeriod = tt::breakPeriodFromInput(m_inputs.breakPeriod);
    // Days, scope and the clear choice are copied before the next wait, so that changes made on
    // the page meanwhile do not mix into this run.
    const QList<int> days = teachingDays();
    const std::optional<QString> scope = m_scope;
    const bool clearFirst = m_clearFirst;
    auto readClasses = m_repository.scopeClasses(m_schoolId, scope);
    const QStringList classIds = co_await readClasses;
    if (!self)
        co_return;
    // Ends the run with a message before anything is generated or cleared.
    if (classIds.isEmpty()) {
        m_message = widgets::uiTexts().timetableAdminNoClassesInScope();
        co_return;
    }
    auto readInput = m_repository.generationInput(m_schoolId, classIds, clearFirst);
    const GenerationInput input = co_await readInput;
    if (!self)
        co_return;
    QStringList teacherIds;
    for (const NamedRow& teacher : m_teachers)
        teacherIds.append(teacher.id);
    const tt::TeacherDays teacherDays = tt::teacherDaysForRun(teacherIds, m_availability, days);
    const tt::SchoolTimetableGenerator generator(days, periodsPerDay, breakPeriod);
    // Shared with the worker, which keeps it alive if the state is deleted during the run. Setting
    // m_control is what makes generating() true, so it precedes `changed`.
    auto control = std::make_shared<tt::GenerationControl>();
    m_control = control;
    m_demandCount = int(input.demands.size());
    m_progressTimer->start();
    Q_EMIT changed();
    Q_EMIT progressed(0, m_demandCount);
    QElapsedTimer clock;
    clock.start();
    // Everything is captured by value: the worker must not touch the state, which may be gone
    // before it finishes.
    QFuture<tt::SchoolTimetablePlan> running = QtConcurrent::run([generator, input, teacherDays, control] {
        return generator.generate(input.demands, input.teacherBusy, input.classBusy, teacherDays, control.get());
    });
    const QString schoolId = m_schoolId;
    const tt::SchoolTimetablePlan plan = co_await running;
    // The flag is read besides the plan's own mark, since a cancel may come after the generator
    // last looked at it. Returning here skips the write, and no message is set.
    if (plan.cancelled || control->cancelled.load())
        co_return;
    // A page closed meanwhile does not stop the run: its lessons are stored all the same.
    const TimetableAdminRepository repository;
    auto write = repository.writePlan(schoolId, classIds, clearFirst, plan.slots);
    co_await write;
    qCInfo(timetableLog).noquote() << u"Timetable engine: placed %1 periods across %2 classes, %3 unplaced, in %4 ms"_s
                                          .arg(plan.slots.size())
                                          .arg(classIds.size())
                                          .arg(plan.unplacedTotal())
                                          .arg(clock.elapsed());
    if (!self)
        co_return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString placed = texts.timetableAdminPlacedSummary(int(classIds.size()), int(plan.slots.size()));
    m_message = placed + u' '
        + (plan.unplacedTotal() > 0 ? texts.timetableAdminUnplaced(plan.unplacedTotal())
                                    : texts.timetableAdminNoClashes());
}

void TimetableAdminState::cancel()
{
    // Only raises a flag; the run ends when the generator notices it, and generate() then tidies
    // up. Without a run this does nothing.
    if (m_control)
        m_control->cancelled = true;
}

} // namespace quillora::timetable
