#pragma once

#include "core/state/async_value.h"
#include "features/attendance/domain/attendance_records.h"
#include "features/attendance/presentation/register_page_frame.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPointer>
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

class AttendanceMobile;
class RegisterCard;

// The daily register: pick a class and a day, see every pupil of the class with that day's status; the
// discipline master sets the statuses (and, on a phone, marks the rest present), leaders open the school-wide
// day, the class's totals and the printed register.
class AttendancePage : public QWidget {
    Q_OBJECT
public:
    explicit AttendancePage(QWidget* parent = nullptr);
    ~AttendancePage() override;

    // The chosen day as year-month-day.
    QString dateText() const;
    // Makes `date` the register's day and reloads (the date picker's choice).
    void chooseDate(QDate date);

private:
    void followSchool();
    void render();
    void renderFilterBar();
    void renderContent();
    void refreshPrint();
    void chooseClass(const QString& classId);
    void load();
    void set(const QString& studentId, const QString& status);
    void markDay();
    void showStatuses();
    void openSchoolOverview();
    void openSummary();
    void printRegister();
    void pickDate();
    bool canMark() const;
    bool canSeeSchoolOverview() const;
    bool printEnabled() const;
    QString className() const;

    RegisterFollowing m_following;
    state::AsyncValue<QList<ClassOption>> m_classes = state::AsyncValue<QList<ClassOption>>::loading();
    std::optional<QString> m_classId;
    QDate m_date;
    QList<DayAttendance> m_rows;
    QMap<QString, QString> m_statusMap;
    bool m_loading = false;
    bool m_mobile = false;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyColumn = nullptr;
    QWidget* m_filterBar = nullptr;
    QWidget* m_content = nullptr;
    QPushButton* m_print = nullptr;
    QWidget* m_printBottom = nullptr;
    QPointer<RegisterCard> m_card;
    QPointer<AttendanceMobile> m_phone;
    QPointer<state::Watch> m_classWatch;
};

} // namespace quillora::attendance
