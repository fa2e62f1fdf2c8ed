#pragma once

#include "core/state/async_value.h"
#include "features/attendance/domain/attendance_status.h"
#include "features/attendance/domain/lesson_records.h"
#include "features/attendance/presentation/register_page_frame.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace quillora::state {
class Watch;
}

namespace quillora::attendance {

// The lesson register: a teacher or class master picks a day of this week and one of their lessons (or an extra
// period), says whether they tick the absent or the present pupils, ticks and saves; the roll shows what is
// recorded for that date and period, and prints.
class ClassAttendancePage : public QWidget {
    Q_OBJECT
public:
    explicit ClassAttendancePage(QWidget* parent = nullptr);
    ~ClassAttendancePage() override;

    // The register's date as year-month-day.
    QString dateText() const;
    // Makes `date` the register's day (the week the page works in follows it); the lesson and ticks are cleared.
    void setDate(QDate date);

private:
    using Lessons = state::AsyncValue<QList<ClassPeriod>>;
    using Roll = state::AsyncValue<QList<ClassAttendee>>;

    void followPerson();
    void render();
    void renderSelectors();
    void renderRegister();
    void chooseDay(int dayOfWeek);
    void chooseLesson(const QString& key);
    void resolveWriteAccess();
    void watchRoll();
    void refreshSave();
    void commit();
    void print();
    int dayOfWeek() const;
    int effectivePeriod() const;
    std::optional<QString> lessonKey() const;
    const QList<ClassAttendee>* shownRoll() const;

    RegisterFollowing m_following;
    std::optional<QString> m_personId;
    QDate m_date;
    std::optional<ClassPeriod> m_lesson;
    bool m_extra = false;
    int m_extraPeriod = 1;
    MarkingMode m_mode = MarkingMode::markAbsentees;
    QSet<QString> m_ticked;
    bool m_saving = false;
    bool m_writeAccess = false;
    Lessons m_periods = Lessons::loading();
    Lessons m_classes = Lessons::loading();
    QList<ClassPeriod> m_lastClasses;
    Roll m_roll = Roll::loading();

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_selectors = nullptr;
    QWidget* m_register = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_save = nullptr;
    QPointer<state::Watch> m_periodsWatch;
    QPointer<state::Watch> m_classesWatch;
    QPointer<state::Watch> m_rollWatch;
};

} // namespace quillora::attendance
