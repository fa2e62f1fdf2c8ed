#pragma once

#include "features/reportcards/data/report_repository.h"
#include "features/reportcards/data/report_signatures.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace quillora::widgets {
class StatusBadge;
class WrapLayout;
} // namespace quillora::widgets

namespace quillora::reportcards {

class TemplateCardPreview;

// What the report cards page hands the pupil's sheet, fixed for the sheet's life.
struct StudentSheetInputs {
    ReportPeriod period = ReportPeriod::term;
    std::optional<QString> sequenceId;
    ReportRow row;
    QString className;
    std::optional<QString> schoolId;
    QString termId;
    QStringList roles;
    QPointer<QWidget> screen; // where the sheet's messages show (the page under the sheet); none: the sheet
};

// A pupil's sheet of the report cards page: their place in the class, a preview of their card, the status of
// their card for the term with the workflow steps the member's roles allow, "Close" and "Export PDF". The
// workflow concerns the pupil's record of the term whatever card type is chosen; a pupil whose results are held
// for fees can be issued and signed but neither released nor exported.
class StudentReportSheet : public QWidget {
    Q_OBJECT
public:
    explicit StudentReportSheet(StudentSheetInputs inputs, QWidget* parent = nullptr);

    QString status() const { return m_status; }
    // Whether a workflow step or an export is under way (a second press is ignored meanwhile).
    bool isBusy() const { return m_busy; }

    // Runs one workflow step: "issue", "sign_vp", "sign_principal" or "release".
    QCoro::Task<> advance(QString action);
    QCoro::Task<> exportPdf();

Q_SIGNALS:
    void statusLoaded();
    void closeRequested();

private:
    QCoro::Task<> loadStatus();
    void rebuildActions();
    bool held() const;
    void tell(const QString& text);

    StudentSheetInputs m_inputs;
    QString m_status = QStringLiteral("draft");
    QSet<QString> m_held;
    widgets::StatusBadge* m_chip = nullptr;
    TemplateCardPreview* m_preview = nullptr;
    widgets::WrapLayout* m_buttons = nullptr;
    QWidget* m_buttonBox = nullptr;
    bool m_busy = false;
};

} // namespace quillora::reportcards
