#pragma once

#include "features/attendance/domain/attendance_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace quillora::attendance {

class StatusSegments;

// The register of a class on a wide window: the chips (the total, each status's count, the pupils not yet
// marked), the heading row and one numbered row per pupil with its status segments, every second row shaded.
// Without the set action the segments take no input.
class RegisterCard : public QWidget {
    Q_OBJECT
public:
    RegisterCard(QList<DayAttendance> rows, QMap<QString, QString> statusMap,
        std::function<void(const QString&, const QString&)> onSet, QWidget* parent = nullptr);

    void setStatusMap(QMap<QString, QString> statusMap);

private:
    void refreshChips();

    QList<DayAttendance> m_rows;
    QMap<QString, QString> m_statusMap;
    QList<QLabel*> m_counts; // per status
    QLabel* m_unmarked = nullptr;
    QList<StatusSegments*> m_segments; // per row
};

} // namespace quillora::attendance
