#pragma once

#include "core/widgets/language_follow.h"
#include "core/widgets/picker_field.h"
#include "features/scholarships/data/scholarship_repository.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace quillora::scholarships {

// The labels of the terms' fields: the school's sheet and the organisation's name them each their own way.
struct TermsLabels {
    widgets::Message title, description, basis, reward, amount, minAverage, slots, noDeadline, setDeadline;
};

// The terms every new scholarship has: title, description, basis, reward and amount, minimum average (shown
// for merit and automatic awards, read whatever the basis), number of awards and deadline. The sheet's own
// fields (its audience) go between the description and the basis.
class ScholarshipTermsForm : public QWidget {
    Q_OBJECT
public:
    ScholarshipTermsForm(const TermsLabels& labels, QWidget* parent = nullptr);

    QVBoxLayout* audienceBox() const { return m_audience; }
    // The terms as typed: numbers that do not read are left out.
    ScholarshipTerms terms() const;
    QLineEdit* titleField() const { return m_title; }
    void setDeadline(QDate day);

private:
    void showMinAverage();
    void showDeadline();

    TermsLabels m_labels;
    QLineEdit* m_title;
    QPlainTextEdit* m_description;
    QVBoxLayout* m_audience;
    QString m_basis = QStringLiteral("application");
    QString m_reward = QStringLiteral("cash");
    QLineEdit* m_amount;
    QWidget* m_minAverageBox;
    QLineEdit* m_minAverage;
    QLineEdit* m_slots;
    QLabel* m_deadlineText;
    std::optional<QDate> m_deadline;
};

// A school's own scholarship: for the whole school or one of its classes.
class SchoolScholarshipForm : public ScholarshipTermsForm {
    Q_OBJECT
public:
    SchoolScholarshipForm(QString schoolId, QWidget* parent = nullptr);
    void save();
    void chooseClass(std::optional<QString> subClassId) { m_subClass = std::move(subClassId); }

private:
    QString m_schoolId;
    std::optional<QString> m_subClass;
    widgets::NullablePickerField<QString>* m_classes = nullptr;
};

// An organisation's scholarship: for every participating school, one school or a class of one.
class OrgScholarshipForm : public ScholarshipTermsForm {
    Q_OBJECT
public:
    OrgScholarshipForm(QString organisationId, QWidget* parent = nullptr);
    void save();

private:
    void showSchools();

    QString m_organisationId;
    QString m_audience = QStringLiteral("platform");
    std::optional<QString> m_targetSchool;
    QWidget* m_schoolBox = nullptr;
};

QCoro::Task<> openSchoolScholarshipSheet(QWidget* context, QString schoolId);
QCoro::Task<> openOrgScholarshipSheet(QWidget* context, QString organisationId);

} // namespace quillora::scholarships
