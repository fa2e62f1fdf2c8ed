#pragma once

#include "features/dashboard/presentation/section_card.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>

class QLabel;

namespace quillora::widgets {
class WrapLayout;
}

namespace quillora::dashboard {

// The codes a school's registrar passes on to the principal they named, until "I have passed these on".
class HandoverCard : public QFrame {
    Q_OBJECT
public:
    HandoverCard(const QJsonObject& handover, std::function<void()> dismiss, QWidget* parent = nullptr);
    // The labelled code lines shown (tests).
    int codeLines() const { return m_lines; }

private:
    void addLine(const QString& label, const QString& value);
    int m_lines = 0;
};

// The active school: its name and verification, code, number, domain and the member's roles.
class SchoolCard : public SectionCard {
    Q_OBJECT
public:
    SchoolCard(const QString& schoolId, const QString& name, const QString& code, const QStringList& roles,
        QWidget* parent = nullptr);

private:
    QWidget* m_status;
    QLabel* m_number;
    QLabel* m_domain;
};

// For an account linked to no school.
SectionCard* makeNoSchoolCard(QWidget* parent);
// A student's shortcut to their record.
QFrame* makeStudentRecordCard(std::function<void()> open, QWidget* parent);
// A student's elective subjects, until the portal of students shows them.
SectionCard* makeMySubjectsCard(QWidget* parent);

} // namespace quillora::dashboard
