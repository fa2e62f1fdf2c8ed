#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::attendance {

// The phone layout of the daily register: a banner counting the pupils not yet marked with the button that marks
// the rest present, each pupil with four large status buttons, and the tally. It keeps no state of its own: the
// page gives the pupils and the statuses, and every tap goes back to the page. Without the set action (a user who
// may not mark) there is no banner and taps change nothing.
class AttendanceMobile : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QList<std::pair<QString, QString>> pupils; // (full name, pupil id), in the register's order
        QStringList statuses; // the four codes in order
        QMap<QString, QString> statusMap; // pupil id to status, only pupils with one
        std::function<QString(const QString&)> letter;
        std::function<void(const QString&, const QString&)> onSet; // pupil id, status; empty: may not mark
        std::function<void()> onMarkRest; // empty: may not mark
    };

    explicit AttendanceMobile(Fields fields, QWidget* parent = nullptr);

    // The statuses changed on the page: the buttons, the banner and the tally follow.
    void setStatusMap(QMap<QString, QString> statusMap);
    // Pupils whose id has no status.
    int unmarked() const;

private:
    void refresh();

    Fields m_fields;
    QWidget* m_banner = nullptr;
    QLabel* m_unmarkedText = nullptr;
    QPushButton* m_markRest = nullptr;
    QWidget* m_allMarked = nullptr;
    QList<QList<QPushButton*>> m_buttons; // per pupil, per status
    QList<QLabel*> m_tally; // per status
};

} // namespace quillora::attendance
