#pragma once

#include "features/attendance/domain/lesson_records.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace quillora::attendance {

// What the lesson registers add up to: one row per class for a day (periods, present, absent, rate) and one row
// per pupil of a chosen class over a date range. Reads on demand: after loading, when a date dialog closes, when
// a class is chosen and when a class row is tapped.
class ClassStatsPage : public QWidget {
    Q_OBJECT
public:
    explicit ClassStatsPage(QWidget* parent = nullptr);
    ~ClassStatsPage() override;

    // The date fields, for the screen's tests and the picker buttons.
    QLineEdit* dayField() const { return m_day; }
    QLineEdit* fromField() const { return m_from; }
    QLineEdit* toField() const { return m_to; }
    // Reads both tables again with the dates as typed.
    void refresh();
    // Makes `classId` the chosen class and refreshes.
    void chooseClass(const QString& classId);

private:
    struct ClassChoice {
        QString id;
        QString name;
    };

    void load();
    void renderDay();
    void renderPupils();
    QString className() const;

    std::optional<QString> m_schoolId;
    QList<ClassDayStat> m_dayRows;
    QList<ClassChoice> m_classes;
    bool m_seesAll = false;
    std::optional<QString> m_classId;
    QList<StudentClassStat> m_pupilRows;
    bool m_loading = true;
    int m_generation = 0;

    QLineEdit* m_day = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QWidget* m_dayPart = nullptr;
    QWidget* m_classPickerBox = nullptr;
    QWidget* m_pupilPart = nullptr;
};

} // namespace quillora::attendance
