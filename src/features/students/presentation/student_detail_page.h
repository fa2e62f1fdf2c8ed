#pragma once

#include "data/local/row.h"
#include "features/students/domain/guardian_connection.h"
#include "features/students/domain/student_record_summary.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace quillora::students {

class CardColumns;
class StudentCard;

// One pupil of the active school: the header with the pupil's placement, the profile, the sign-up details, the
// grades per subject, the attendance rate, the subject group where the level has a choice, and the record's
// actions for the roles that may take them. It reads the device's database once on opening and again after
// each of its own actions; only the guardian connections follow the database live. From 900 wide the cards
// stand in two columns.
class StudentDetailPage : public QWidget {
    Q_OBJECT
public:
    StudentDetailPage(QString studentId, QString fullName, QWidget* parent = nullptr);
    ~StudentDetailPage() override;

    const QString& studentId() const { return m_studentId; }
    bool isLoading() const { return m_loading; }
    bool twoColumns() const;
    const QList<SubjectGrade>& grades() const { return m_grades; }
    StudentPagePermissions permissions() const { return m_permissions; }
    // Completes once the page has read the database again.
    QCoro::Task<> reload();

    // The record's actions, as their buttons run them.
    QCoro::Task<> print();
    void edit();
    QCoro::Task<> resetPassword();
    QCoro::Task<> removeFromSchool();
    QCoro::Task<> restore();
    QCoro::Task<> deletePermanently();

Q_SIGNALS:
    // The pupil was deleted; the page then closes.
    void deleted();
    // A load finished and the cards show it.
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderSignUp();
    void applyWidth();
    QWidget* makeHero(QWidget* parent);
    // A card of the page, kept to take the padding of the window's width when it changes.
    StudentCard* newCard(const QString& title, const QString& name, QWidget* parent);
    StudentCard* makeProfile(QWidget* parent);
    StudentCard* makeGrades(QWidget* parent);
    StudentCard* makeAttendance(QWidget* parent);
    StudentCard* makeSubjectGroup(QWidget* parent);
    QWidget* makeManage(QWidget* parent);
    std::optional<QString> text(const char* column) const;
    bool removed() const;
    int padding() const;

    QString m_studentId;
    QString m_fullName;
    std::optional<QString> m_schoolId;
    QStringList m_roles;
    StudentPagePermissions m_permissions;
    bool m_loading = true;
    bool m_reloading = false;

    std::optional<local::Row> m_studentRow;
    std::optional<local::Row> m_placementRow;
    QList<SubjectGrade> m_grades;
    AttendanceTally m_attendance;
    QStringList m_electives;
    QList<GuardianConnection> m_connections;

    QLabel* m_title = nullptr;
    QToolButton* m_printButton = nullptr;
    QToolButton* m_editButton = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_scrollHost = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_content;
    QPointer<CardColumns> m_columns;
    QPointer<StudentCard> m_signUpCard;
    QList<QPointer<StudentCard>> m_cards;
};

} // namespace quillora::students
