#pragma once

#include "features/staff/domain/staff_choices.h"
#include "features/staff/domain/staff_detail.h"

#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillora::staff {

class SubjectSelector;

// Edits one staff record as far as the viewer's roles allow: the person (name, phone) and the employment (type,
// primary department, status, and the monthly salary for the roles that see pay) for those who may edit the
// record, the subjects taught, and the roles the viewer may grant or withdraw. It works on the record as the
// detail page showed it and never writes the sign-in e-mail or the staff code. `closed` tells the page to go:
// true after a completed save, false for back.
class EditStaffPage : public QWidget {
    Q_OBJECT
public:
    EditStaffPage(QString schoolId, StaffDetail detail, QWidget* parent = nullptr);
    ~EditStaffPage() override;

    // Runs the save as the Save button does.
    void save();

Q_SIGNALS:
    void closed(bool saved);

private:
    void load();
    void build();
    void setSaving(bool saving);
    bool validate();

    QString m_schoolId;
    StaffDetail m_detail;
    QStringList m_roles; // the viewer's
    bool m_separateProprietor = false;
    std::optional<QString> m_myPersonId;
    QSet<QString> m_chosenRoles;
    QSet<QString> m_subjects;
    QList<DepartmentChoice> m_departments;
    QList<SubjectChoice> m_allSubjects;
    QVariantMap m_employment;
    QString m_initialSalary;
    bool m_loading = true;
    bool m_saving = false;
    QWidget* m_body = nullptr;
    QPushButton* m_save = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_nameError = nullptr;
    QLineEdit* m_phone = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_department = nullptr;
    QLineEdit* m_salary = nullptr;
    QLabel* m_salaryError = nullptr;
    QComboBox* m_status = nullptr;
    SubjectSelector* m_selector = nullptr;
    QLabel* m_subjectError = nullptr;
};

// A salary as the editor's field shows it: the stored amount with its decimals, without grouping; empty for none.
QString salaryFieldText(const std::optional<double>& salary);
// The field's text read as an amount: none for an empty text, else the number (a decimal point or comma), or an
// error when it is not one.
std::optional<std::optional<double>> salaryFromField(const QString& text);

} // namespace quillora::staff
