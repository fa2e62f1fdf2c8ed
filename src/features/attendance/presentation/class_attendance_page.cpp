/*
 * Draws one person's lesson register and saves the marks made in it. followPerson starts from the
 * school and the person and watches the day's periods and the classes. Choosing a lesson then
 * starts two things side by side: the watch on its roll and the question whether the user may mark
 * it. Ticks live in m_ticked, apart from the widgets, so the register can be rebuilt whenever data
 * arrives. The save and the access question check after waiting that the page still exists.
 */
#include "features/attendance/presentation/class_attendance_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/typography.h"
#include "core/widgets/date_field.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/wrap_layout.h"
#include "data/repositories/teaching_scope.h"
#include "features/attendance/presentation/attendance_print.h"
#include "features/attendance/presentation/attendance_texts.h"
#include "features/attendance/presentation/lesson_providers.h"
#include "features/attendance/presentation/register_page_frame.h"
#include "features/attendance/presentation/segmented_choice.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/current_person.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

namespace {

constexpr int kSectionGap = 16;
constexpr int kExtraPeriods = 12;
const QString kExtraPrefix = u"extra|"_s;

// Identifies one of the day's lessons in the picker: class c1, subject s2 and period 3 give
// "c1|s2|3", and without a subject "c1||3". chooseLesson compares this key whole and does not take
// it apart.
QString periodKey(const ClassPeriod& lesson)
{
    return lesson.subClassId + u'|' + lesson.subjectId.value_or(QString()) + u'|' + QString::number(lesson.period);
}

// Class c1 with subject s2 gives "extra|c1|s2". The period is left out because the user picks it
// separately, and chooseLesson relies on this order of parts.
QString extraKey(const ClassPeriod& lesson)
{
    return kExtraPrefix + lesson.subClassId + u'|' + lesson.subjectId.value_or(QString());
}

QString lessonLabel(const ClassPeriod& lesson, const QString& when)
{
    return lesson.subClassName + u" · "_s + lesson.subjectName + u" · "_s + when;
}

// Days run from 1 for Monday to 7 for Sunday, as in QDate::dayOfWeek; any other number would read
// as Sunday too.
QString weekdayName(const widgets::UiTexts& texts, int day)
{
    switch (day) {
    case 1:
        return texts.dayMonday();
    case 2:
        return texts.dayTuesday();
    case 3:
        return texts.dayWednesday();
    case 4:
        return texts.dayThursday();
    case 5:
        return texts.dayFriday();
    case 6:
        return texts.daySaturday();
    default:
        return texts.daySunday();
    }
}

// Empties a container's column, retiring what it showed.
QVBoxLayout* cleared(QWidget* container)
{
    auto* layout = static_cast<QVBoxLayout*>(container->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        QWidget* shown = item->widget();
        widgets::retireWidget(shown);
        // The selectors keep their pickers in a nested wrap layout. Deleting a layout leaves its
        // widgets alive, so they are taken out and retired before the layout goes.
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* part = inner->takeAt(0)) {
                QWidget* partWidget = part->widget();
                widgets::retireWidget(partWidget);
                delete part;
            }
        }
        delete item;
    }
    return layout;
}

QWidget* column(const QString& name, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return box;
}

QLabel* note(const QString& text, const QString& name, QWidget* parent, widgets::Tone tone = widgets::Tone::muted)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyMedium, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    widgets::setTone(label, tone);
    return label;
}

QPushButton* printButton(const QString& name, QWidget* parent)
{
    auto* button = widgets::makeButton(&widgets::UiTexts::classAttPrint, widgets::ButtonVariant::outlined, parent);
    button->setObjectName(name);
    widgets::setButtonIcon(button, u"print"_s);
    return button;
}

} // namespace

// The constructor does not draw directly: the first drawing comes through followPerson. Until then
// m_body is null, which is how the callbacks tell a first delivery from a repeated one.
ClassAttendancePage::ClassAttendancePage(QWidget* parent)
    : QWidget(parent)
    , m_date(QDate::currentDate())
{
    setObjectName(u"classAttendancePage"_s);
    m_column = registerPageColumn(this);
    // Drawn again in a new language, with the day, the lesson and the ticks kept.
    widgets::followLanguage(this, [this] {
        if (m_body)
            render();
    });
    followSchoolAndRoles(
        this, m_following, [this] { return m_body != nullptr; }, [this] { followPerson(); },
        [this] {
            if (m_lesson)
                resolveWriteAccess();
        });
    auth::refreshMissingPersonId(state::scopeFor(this));
    state::watch(this, auth::currentPersonIdProvider, [this](const state::AsyncValue<std::optional<QString>>& person) {
        const std::optional<QString> personId = person.hasValue() ? *person.valueOrNull() : std::nullopt;
        // The same person delivered again must not restart the page, as that would throw away the
        // lesson and the ticks. The m_body test still lets a first delivery without a person
        // through.
        if (personId == m_personId && m_body)
            return;
        m_personId = personId;
        followPerson();
    });
}

ClassAttendancePage::~ClassAttendancePage() = default;

QString ClassAttendancePage::dateText() const
{
    return widgets::isoDateText(m_date);
}

int ClassAttendancePage::dayOfWeek() const
{
    return m_date.dayOfWeek();
}

// An extra lesson has the period the user picked, a regular one its own, and no lesson gives 0.
// Callers test m_lesson as well, because m_extra can stay set after the lesson is cleared.
int ClassAttendancePage::effectivePeriod() const
{
    return m_extra ? m_extraPeriod : m_lesson ? m_lesson->period : 0;
}

std::optional<QString> ClassAttendancePage::lessonKey() const
{
    if (!m_lesson)
        return std::nullopt;
    return m_extra ? extraKey(*m_lesson) : periodKey(*m_lesson);
}

// The pointer is borrowed from m_roll, so it must not be kept across a delivery that replaces the
// roll.
const QList<ClassAttendee>* ClassAttendancePage::shownRoll() const
{
    return m_lesson && effectivePeriod() >= 1 ? m_roll.valueOrNull() : nullptr;
}

void ClassAttendancePage::setDate(QDate date)
{
    m_date = date;
    m_lesson.reset();
    m_ticked.clear();
    followPerson();
}

// Starts the page over for the current school, person and date. The old watches are deleted first,
// so that a late delivery for another day cannot land in the fresh state. The fields are reset
// before render, which draws from them, and without a school or a person no new watch is opened.
void ClassAttendancePage::followPerson()
{
    delete m_periodsWatch;
    delete m_classesWatch;
    delete m_rollWatch;
    m_lesson.reset();
    m_ticked.clear();
    m_writeAccess = false;
    m_periods = Lessons::loading();
    m_classes = Lessons::loading();
    m_roll = Roll::loading();
    render();
    if (!m_following.schoolId || !m_personId)
        return;
    m_periodsWatch = state::watch(this, teacherPeriodsProvider({dayOfWeek(), *m_following.schoolId, *m_personId}),
        [this](const Lessons& periods) {
            m_periods = periods;
            renderSelectors();
        });
    m_classesWatch = state::watch(
        this, teacherClassesProvider({0, *m_following.schoolId, *m_personId}), [this](const Lessons& classes) {
            m_classes = classes;
            // The last loaded list is kept apart from m_classes, so the extra-period entries stay
            // in the picker while a new load runs or after it fails.
            if (const QList<ClassPeriod>* list = classes.valueOrNull())
                m_lastClasses = *list;
            renderSelectors();
        });
}

// Rebuilds the whole body from the fields. The pointers into the old body are cleared as soon as
// it is retired, because null means "not on screen" to the other methods. Without a school or
// person they stay null, and renderSelectors then returns at once.
void ClassAttendancePage::render()
{
    widgets::retireWidget(m_body);
    m_selectors = nullptr;
    m_register = nullptr;
    m_print = nullptr;
    m_save = nullptr;
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_body = column(u"classAttendanceBody"_s, m_column->parentWidget());
    m_column->insertWidget(0, m_body);
    auto* body = static_cast<QVBoxLayout*>(m_body->layout());
    body->setSpacing(kSectionGap);

    if (!m_following.schoolId || !m_personId) {
        auto* none = widgets::makeLabel(texts.commonNoActiveSchool(), theme::TextStyle::bodyLarge, m_body);
        none->setObjectName(u"classAttendanceNoSchool"_s);
        none->setAlignment(Qt::AlignCenter);
        body->addWidget(none);
        return;
    }
    m_print = printButton(u"classAttendancePrint"_s, m_body);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    auto* header = new widgets::PageHeader(
        {texts.navAttendance(), texts.classAttTitle(), u"how_to_reg"_s, texts.classAttSubtitle()}, {m_print}, m_body);
    header->setObjectName(u"classAttendanceHeader"_s);
    body->addWidget(header);

    auto* card = new QFrame(m_body);
    card->setProperty("card", true);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    m_selectors = column(u"classAttendanceSelectors"_s, card);
    cardColumn->addWidget(m_selectors);
    body->addWidget(card);

    m_register = column(u"classAttendanceRegister"_s, m_body);
    body->addWidget(m_register);
    renderSelectors();
    renderRegister();
}

// Rebuilds the row of pickers. The place of the lesson picker may be taken by the load error, a
// busy bar or a note. A person without a lesson that day still gets the picker, filled with
// extra-period entries, as long as m_lastClasses has any.
void ClassAttendancePage::renderSelectors()
{
    if (!m_selectors)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    QVBoxLayout* layout = cleared(m_selectors);
    auto* row = new widgets::WrapLayout(nullptr, 12, 8);
    layout->addLayout(row);

    QList<widgets::PickerOption<int>> days;
    for (int day = 1; day <= 7; ++day)
        days.append({day, weekdayName(texts, day), {}, {}});
    auto* dayPicker = new widgets::FilterPicker<int>(
        std::nullopt, texts.classAttPickDay(), std::move(days),
        [this](const std::optional<int>& day) {
            if (day)
                chooseDay(*day);
        },
        dayOfWeek(), u"calendar_today"_s, m_selectors);
    dayPicker->setObjectName(u"classAttendanceDay"_s);
    row->addWidget(dayPicker);

    const QList<ClassPeriod>* periods = m_periods.valueOrNull();
    const QList<ClassPeriod>& classes = m_lastClasses;
    if (m_periods.hasError()) {
        row->addWidget(
            note(m_periods.errorMessage(), u"classAttendanceLessonsError"_s, m_selectors, widgets::Tone::error));
    } else if (!periods) {
        auto* progress = new QProgressBar(m_selectors);
        progress->setObjectName(u"classAttendanceLessonsLoading"_s);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(4);
        progress->setMinimumWidth(160);
        row->addWidget(progress);
    } else if (periods->isEmpty() && classes.isEmpty()) {
        layout->addWidget(note(texts.classAttNoClasses(), u"classAttendanceNoClasses"_s, m_selectors));
    } else {
        QList<widgets::PickerOption<QString>> options;
        for (const ClassPeriod& lesson : *periods)
            options.append({periodKey(lesson), lessonLabel(lesson, periodText(texts, lesson.period)), {}, {}});
        for (const ClassPeriod& lesson : classes)
            options.append({extraKey(lesson), lessonLabel(lesson, texts.classAttExtraPeriod()), {}, {}});
        auto* lessonPicker = new widgets::FilterPicker<QString>(
            std::nullopt, texts.classAttPickClass(), std::move(options),
            [this](const std::optional<QString>& key) {
                if (key)
                    chooseLesson(*key);
            },
            lessonKey(), u"groups"_s, m_selectors);
        lessonPicker->setObjectName(u"classAttendanceLesson"_s);
        row->addWidget(lessonPicker);
    }

    // An extra lesson takes its period from a second picker, 1 to 12. A new number needs a new
    // roll but no new access check, since write access depends on the class and the teacher, not
    // on the period.
    if (m_extra && m_lesson) {
        QList<widgets::PickerOption<int>> numbers;
        for (int period = 1; period <= kExtraPeriods; ++period)
            numbers.append({period, periodText(texts, period), {}, {}});
        auto* periodPicker = new widgets::FilterPicker<int>(
            std::nullopt, texts.classAttPickPeriod(), std::move(numbers),
            [this](const std::optional<int>& period) {
                if (!period)
                    return;
                m_extraPeriod = *period;
                renderSelectors();
                watchRoll();
            },
            m_extraPeriod, u"schedule"_s, m_selectors);
        periodPicker->setObjectName(u"classAttendancePeriod"_s);
        row->addWidget(periodPicker);
    }
}

// Rebuilds everything below the selectors. The mode choice is drawn before the state of the roll
// is looked at, so it is there during loading, after an error and with an empty roll. Ticks are
// read back from m_ticked, so a new delivery does not lose them.
void ClassAttendancePage::renderRegister()
{
    const QList<ClassAttendee>* roll = shownRoll();
    if (m_print)
        m_print->setEnabled(roll && !roll->isEmpty());
    // The save button goes with the column cleared below. With the pointer dropped, refreshSave
    // does nothing until a new button exists, also after an early return.
    m_save = nullptr;
    if (!m_register)
        return;
    QVBoxLayout* layout = cleared(m_register);
    if (!m_lesson || effectivePeriod() < 1)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();

    auto* modeLabel = widgets::makeLabel(texts.classAttModeLabel(), theme::TextStyle::titleSmall, m_register);
    modeLabel->setObjectName(u"classAttendanceModeLabel"_s);
    layout->addWidget(modeLabel);
    layout->addWidget(makeSegmentedChoice(
        {{texts.classAttModeAbsentees(), u"classAttendanceModeAbsentees"_s},
            {texts.classAttModePresentees(), u"classAttendanceModePresentees"_s}},
        m_mode == MarkingMode::markAbsentees ? 0 : 1,
        [this](int chosen) {
            const MarkingMode mode = chosen == 0 ? MarkingMode::markAbsentees : MarkingMode::markPresentees;
            if (mode == m_mode)
                return;
            m_mode = mode;
            // A tick means absent in one mode and present in the other, so kept ticks would turn
            // into their opposite.
            m_ticked.clear();
            // The call comes from inside the segmented choice, which renderRegister retires.
            // Queueing lets that handler return first, and Qt drops the call if the page is
            // destroyed meanwhile.
            QMetaObject::invokeMethod(
                this, [this] { renderRegister(); }, Qt::QueuedConnection);
        },
        m_register));
    layout->addWidget(note(
        m_mode == MarkingMode::markAbsentees ? texts.classAttModeAbsenteesHelp() : texts.classAttModePresenteesHelp(),
        u"classAttendanceModeHint"_s, m_register));

    if (m_roll.hasError()) {
        layout->addWidget(note(m_roll.errorMessage(), u"classAttendanceRollError"_s, m_register, widgets::Tone::error));
        return;
    }
    if (!roll) {
        auto* spinner = new widgets::ProgressSpinner(32, 3);
        spinner->setObjectName(u"classAttendanceRollLoading"_s);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    if (roll->isEmpty()) {
        layout->addWidget(note(texts.classAttNoPupils(), u"classAttendanceNoPupils"_s, m_register));
        return;
    }
    auto* card = new QFrame(m_register);
    card->setObjectName(u"classAttendanceRoll"_s);
    card->setProperty("card", true);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 8, 16, 8);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < roll->size(); ++i) {
        const ClassAttendee& pupil = roll->at(i);
        auto* line = new QWidget(card);
        line->setObjectName(u"classAttendancePupil"_s);
        line->setMinimumHeight(44);
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        auto* tick = new QCheckBox(QString::number(i + 1) + u".  "_s + pupil.fullName, line);
        tick->setObjectName(u"classAttendanceTick"_s);
        // Set before the signal is connected, so restoring a tick does not run the handler.
        tick->setChecked(m_ticked.contains(pupil.id));
        connect(tick, &QCheckBox::toggled, this, [this, id = pupil.id](bool on) {
            if (on)
                m_ticked.insert(id);
            else
                m_ticked.remove(id);
            refreshSave();
        });
        lineRow->addWidget(tick);
        lineRow->addStretch(1);
        if (pupil.status) {
            auto* status
                = widgets::makeLabel(attendanceStatusLabel(texts, pupil.status), theme::TextStyle::labelLarge, line);
            status->setObjectName(u"classAttendanceStatus"_s);
            widgets::setTone(status, widgets::Tone::muted);
            lineRow->addWidget(status);
        }
        rows->addWidget(line);
    }
    layout->addWidget(card);

    auto* actions = new QWidget(m_register);
    auto* actionRow = new widgets::WrapLayout(actions, 12, 8);
    actionRow->setContentsMargins(0, 0, 0, 0);
    m_save = widgets::makeButton({}, widgets::ButtonVariant::filled, actions);
    m_save->setObjectName(u"classAttendanceSave"_s);
    widgets::setButtonIcon(m_save, u"check"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { commit(); });
    actionRow->addWidget(m_save);
    auto* again = printButton(u"classAttendancePrintBottom"_s, actions);
    connect(again, &QPushButton::clicked, this, [this] { print(); });
    actionRow->addWidget(again);
    layout->addWidget(actions);
    refreshSave();
}

// Updates the button alone, so that ticking a pupil does not rebuild the roll. Zero ticks leave it
// enabled: a lesson with nobody absent can be saved too.
void ClassAttendancePage::refreshSave()
{
    if (!m_save)
        return;
    m_save->setText(widgets::uiTexts().classAttMarkTicked(int(m_ticked.size())));
    m_save->setEnabled(!m_saving && m_writeAccess);
}

// Stays in the Monday to Sunday week of the current date: from a Wednesday (3), Friday (5) adds 2
// days and Monday (1) goes back 2.
void ClassAttendancePage::chooseDay(int day)
{
    setDate(m_date.addDays(day - dayOfWeek()));
}

// Turns a picker key back into a lesson. When no entry matches, the first of the list is taken,
// and an empty list leaves no lesson. Ticks and write access belonged to the former lesson, so
// both are cleared; access comes back only with the answer to resolveWriteAccess.
void ClassAttendancePage::chooseLesson(const QString& key)
{
    m_ticked.clear();
    if (key.startsWith(kExtraPrefix)) {
        m_extra = true;
        // "extra|c1|s2" gives c1 as part 1 and s2 as part 2; a missing subject is an empty part 2.
        const QStringList parts = key.split(u'|');
        m_lesson.reset();
        for (const ClassPeriod& lesson : m_lastClasses) {
            if (lesson.subClassId == parts.value(1) && lesson.subjectId.value_or(QString()) == parts.value(2)) {
                m_lesson = lesson;
                break;
            }
        }
        if (!m_lesson && !m_lastClasses.isEmpty())
            m_lesson = m_lastClasses.first();
    } else {
        m_extra = false;
        m_lesson.reset();
        const QList<ClassPeriod> periods = m_periods.valueOrNull() ? *m_periods.valueOrNull() : QList<ClassPeriod> {};
        for (const ClassPeriod& lesson : periods) {
            if (periodKey(lesson) == key) {
                m_lesson = lesson;
                break;
            }
        }
        if (!m_lesson && !periods.isEmpty())
            m_lesson = periods.first();
    }
    m_writeAccess = false;
    renderSelectors();
    watchRoll();
    resolveWriteAccess();
}

// Works out whether the person may mark the chosen lesson. Finding out whether they are the class
// master takes a wait, so lesson and person are copied before it and compared after it. If the
// user has moved on by then, the answer belongs to another lesson and is dropped.
void ClassAttendancePage::resolveWriteAccess()
{
    const std::optional<ClassPeriod> lesson = m_lesson;
    const std::optional<QString> person = m_personId;
    if (!lesson || !person)
        return;
    const QStringList roles = m_following.roles;
    async::run(
        [this, self = QPointer(this), lesson, person, roles]() -> QCoro::Task<> {
            const repositories::TeachingScope scope;
            auto asking = scope.isClassMaster(person, lesson->subClassId);
            const bool classMaster = co_await std::move(asking);
            if (!self || m_lesson != lesson || m_personId != person)
                co_return;
            // The person is known to hold a value here, so a lesson without a teacher cannot match
            // by both being empty.
            m_writeAccess = auth::canMarkClassAttendance(roles, classMaster, lesson->teacherPersonId == person);
            refreshSave();
        },
        u"lesson register access"_s);
}

// Moves the roll watch to the current date, period and class. The roll goes back to loading first,
// so that pupils of the former lesson cannot be saved under the new one. With a usable period the
// callback does the drawing; without one the register is emptied here.
void ClassAttendancePage::watchRoll()
{
    delete m_rollWatch;
    m_roll = Roll::loading();
    if (m_lesson && effectivePeriod() >= 1) {
        m_rollWatch = state::watch(
            this, lessonRollProvider({dateText(), effectivePeriod(), m_lesson->subClassId}), [this](const Roll& roll) {
                m_roll = roll;
                renderRegister();
            });
        return;
    }
    renderRegister();
}

// Saves the ticks for the shown roll. With 30 pupils and 2 ticked in the absentee mode, marks
// holds 2 entries of "absent" while rollIds lists all 30, and the mode goes along with them. The
// guard repeats the button's conditions, so a call during a running save does nothing.
void ClassAttendancePage::commit()
{
    const QList<ClassAttendee>* roll = shownRoll();
    if (!roll || !m_lesson || !m_following.schoolId || !m_personId || m_saving || !m_writeAccess)
        return;
    ClassAttendanceRepository::Lesson lesson;
    lesson.date = dateText();
    lesson.dayOfWeek = dayOfWeek();
    lesson.isExtra = m_extra;
    const QString mark = m_mode == MarkingMode::markAbsentees ? u"absent"_s : u"present"_s;
    for (const QString& id : m_ticked)
        lesson.marks.insert(id, mark);
    lesson.mode = m_mode;
    lesson.period = effectivePeriod();
    lesson.recordedBy = *m_personId;
    for (const ClassAttendee& pupil : *roll)
        lesson.rollIds.append(pupil.id);
    lesson.schoolId = *m_following.schoolId;
    lesson.subClassId = m_lesson->subClassId;
    lesson.subjectId = m_lesson->subjectId;
    lesson.teacherPersonId = m_lesson->teacherPersonId.value_or(*m_personId);
    // Set before the coroutine starts, so a second commit is turned away until this one succeeds
    // or fails.
    m_saving = true;
    refreshSave();
    async::run(
        [this, self = QPointer(this), lesson = std::move(lesson)]() -> QCoro::Task<> {
            state::ProviderScope& scope = state::scopeFor(this);
            const auto repository = scope.read(classAttendanceRepositoryProvider);
            try {
                auto marking = repository->markLesson(lesson);
                co_await std::move(marking);
            } catch (...) {
                // Frees the button for another try; the exception then goes on to async::run.
                if (self) {
                    m_saving = false;
                    refreshSave();
                }
                throw;
            }
            // Counted before the page check, because the marks are stored even if the page has
            // been closed. The scope was fetched before the wait for the same reason.
            lessonRegisterSavesProvider.update(scope, [](int saves) { return saves + 1; });
            if (!self)
                co_return;
            widgets::showTransientMessage(this, widgets::uiTexts().classAttSaved());
            m_saving = false;
            refreshSave();
        },
        u"lesson register save"_s);
}

// Prints the roll as last delivered, so ticks that are not yet saved do not show. Names and
// statuses are copied into rows first, since a delivery may replace the roll while the print
// coroutine runs.
void ClassAttendancePage::print()
{
    const QList<ClassAttendee>* roll = shownRoll();
    if (!roll || roll->isEmpty() || !m_following.schoolId || !m_lesson)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString title = QStringList {texts.classAttPrintTitle(), m_lesson->subClassName, m_lesson->subjectName,
        dateText(), periodText(texts, effectivePeriod())}
                              .join(u" - "_s);
    QList<RegisterPrintRow> rows;
    rows.reserve(roll->size());
    for (const ClassAttendee& pupil : *roll)
        rows.append({pupil.fullName, pupil.status});
    async::run(
        printAttendanceRegister(this, std::move(rows), *m_following.schoolId, title), u"lesson register print"_s);
}

} // namespace quillora::attendance
