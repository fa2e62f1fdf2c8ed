#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QCheckBox;

namespace quillora::school {

// The switch for the school's participation in organisation programmes, read from and written to the backend
// (the device keeps nothing of it). Off and disabled until the flag has loaded, and while a change is saved.
class OrgProgramsToggle : public QWidget {
    Q_OBJECT
public:
    explicit OrgProgramsToggle(QString schoolId, QWidget* parent = nullptr);

    QCheckBox* control() const { return m_switch; }
    std::optional<bool> loaded() const { return m_value; }

    QCoro::Task<> load();
    QCoro::Task<> toggle(bool accepts);

private:
    void render();

    QString m_schoolId;
    std::optional<bool> m_value;
    bool m_busy = false;
    QCheckBox* m_switch;
};

} // namespace quillora::school
