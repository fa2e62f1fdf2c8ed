#pragma once

#include "features/discipline/domain/disciplinary_action.h"

#include <QDate>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace quillora::discipline {

// The report form: a pupil found by name or code, then the category, severity, date and what happened. Its
// sheet's "Report" stays disabled until a pupil is picked; a report that fails says so and can be sent again.
class ReportForm : public QWidget {
    Q_OBJECT
public:
    ReportForm(QString schoolId, QString userId, QWidget* parent = nullptr);

    // Runs the search for `text` (what typing in the field does); results of an older search that arrive after
    // a newer one are dropped.
    void search(const QString& text);
    void pick(const StudentPick& pupil);
    void dropPick();
    void setCategory(const QString& category) { m_category = category; }
    void setSeverity(const QString& severity) { m_severity = severity; }
    void setDate(QDate date);
    // Writes the case and closes the sheet; nothing without a pupil or a description.
    void submit();

    const std::optional<StudentPick>& picked() const { return m_picked; }
    const QList<StudentPick>& results() const { return m_results; }

private:
    void render();
    void setBusy(bool busy);
    QWidget* makeSearch();
    QWidget* makeDetails();

    QString m_schoolId;
    QString m_userId;
    QString m_query;
    QList<StudentPick> m_results;
    std::optional<StudentPick> m_picked;
    QString m_category;
    QString m_severity = QStringLiteral("minor");
    QDate m_date = QDate::currentDate();
    QString m_description;
    int m_searches = 0;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
};

// Opens the report form in a form sheet; completes when it closes.
QCoro::Task<> openReportSheet(QWidget* context, QString schoolId, QString userId);

} // namespace quillora::discipline
