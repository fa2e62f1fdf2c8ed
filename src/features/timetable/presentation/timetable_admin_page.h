#pragma once

#include "core/widgets/language_follow.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace quillora::timetable {

class TimetableAdminState;

// "Timetable engine": the shape of the teaching week of the whole school or of one level, the teachers'
// available days, and the generation of the scope's week without class or teacher clashes. Generation runs off
// the user-interface thread with its progress shown and a Cancel button; closing the page (its back button)
// deletes it.
class TimetableAdminPage : public QWidget {
    Q_OBJECT
public:
    explicit TimetableAdminPage(QString schoolId, QWidget* parent = nullptr);
    ~TimetableAdminPage() override;

    TimetableAdminState& state() { return *m_state; }

protected:
    // A new language makes the scope's picker again: its "Whole school" reads otherwise here than on the
    // other pages that say it.
    void changeEvent(QEvent* event) override;

private:
    void showInputs();
    void render();
    QWidget* makeInput(widgets::Message label, std::optional<widgets::Message> helper, const QString& name, bool digits,
        QLineEdit** field, QWidget* parent);
    void takeInputs();
    static void fitHelper(QLabel* helper);

    TimetableAdminState* m_state;
    QVBoxLayout* m_column = nullptr;
    QLineEdit* m_periods = nullptr;
    QLineEdit* m_break = nullptr;
    QLineEdit* m_closing = nullptr;
    QLineEdit* m_minutes = nullptr;
    QWidget* m_scopeBox = nullptr;
    QWidget* m_scopePicker = nullptr;
    QWidget* m_days = nullptr;
    QWidget* m_teachers = nullptr;
    QCheckBox* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_messageCard = nullptr;
    QString m_shownMessage; // the result the card showed last, to bring a new one into view
    QLabel* m_message = nullptr;
};

} // namespace quillora::timetable
