#pragma once

#include "features/staff/domain/staff_choices.h"
#include "features/staff/domain/staff_registration.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace quillora::widgets {
class AdaptiveForm;
class AdaptiveTextField;
class StickyFormActions;
} // namespace quillora::widgets

namespace quillora::staff {

// Registers a new member of staff who will have a login of their own: the form (name, role and primary
// department, other roles, subjects taught, employment type, the salary for those who set pay, phone, personal
// e-mail) sent as one request to the product's service, which creates the record and answers the staff code and
// school e-mail; the sign-up details then show in a sheet, and closing it closes the page. Nothing is written on the
// device: the new record arrives by synchronisation. The role choices are those the signed-in user may appoint.
class AddTeacherPage : public QWidget {
    Q_OBJECT
public:
    explicit AddTeacherPage(QString schoolId, QWidget* parent = nullptr);
    ~AddTeacherPage() override;

    // How long the service may take to answer before the form gives up with the network error.
    static constexpr std::chrono::seconds requestLimit {15};

    // The form's state and steps, for tests.
    QStringList roleChoices() const;
    const QString& mainRole() const { return m_role; }
    const QStringList& extraRoles() const { return m_extraRoles; }
    const QStringList& chosenSubjects() const { return m_subjects; }
    const std::optional<QString>& subjectError() const { return m_subjectError; }
    bool isBusy() const { return m_busy; }
    bool isLoaded() const { return m_loaded; }
    void chooseRole(const QString& role);
    void chooseExtraRoles(const QStringList& roles);
    void chooseSubjects(const QStringList& subjectIds);
    void chooseDepartment(const std::optional<QString>& departmentId);
    void chooseEmploymentType(const QString& type);
    StaffCreateForm form() const;
    QCoro::Task<> submit();

Q_SIGNALS:
    // The member was created and the sign-up sheet closed; the page deletes itself after this.
    void created();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> load();
    void buildChoices();
    void setBusy(bool busy);
    void arrange();
    void finish();

    QString m_schoolId;
    QString m_role = QStringLiteral("teacher");
    QStringList m_extraRoles;
    QString m_employmentType = QStringLiteral("full_time");
    std::optional<QString> m_departmentId;
    QList<DepartmentChoice> m_departments;
    QList<SubjectChoice> m_allSubjects;
    QStringList m_subjects;
    std::optional<QString> m_subjectError;
    std::optional<QString> m_serviceEmailError;
    bool m_busy = false;
    bool m_loaded = false;

    widgets::AdaptiveForm* m_form = nullptr;
    widgets::AdaptiveTextField* m_name = nullptr;
    widgets::AdaptiveTextField* m_salary = nullptr;
    bool m_maySetPay = false;
    widgets::AdaptiveTextField* m_phone = nullptr;
    widgets::AdaptiveTextField* m_email = nullptr;
    QVBoxLayout* m_choices = nullptr;
    QWidget* m_choicesBody = nullptr;
    QPushButton* m_create = nullptr;
    widgets::StickyFormActions* m_sticky = nullptr;
};

} // namespace quillora::staff
