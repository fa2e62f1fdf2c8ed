#pragma once

#include "core/localization/document_language.h"
#include "features/school/domain/school_view.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quillora::school {

// A new school completes its identity details, sets its badge and banner, files its verification papers and
// submits itself for review. While a submission waits, only the waiting notice shows; a returned submission
// brings the form back with the reason on top. The form is filled from the first record only: later records
// keep what the user typed. Every write goes to the backend; the page changes when the rows sync back.
class KycPage : public QWidget {
    Q_OBJECT
public:
    explicit KycPage(QString schoolId, QWidget* parent = nullptr);

    QCoro::Task<> saveDraft();
    QCoro::Task<> submit();
    // Asks for a file and uploads it as the document of kind `kindIndex` (documentKinds()); nothing when none is
    // chosen.
    QCoro::Task<> pickDocument(int kindIndex);
    // Uploads the file at `filePath` as the document of kind `kindIndex`.
    QCoro::Task<> uploadDocument(int kindIndex, QString filePath);

private:
    enum class Field {
        country,
        region,
        city,
        address,
        ownerName,
        registrationNumber,
        vicePrincipals,
        principalName,
        principalPhone,
        count
    };

    void showRecord(const std::optional<SchoolView>& school);
    void buildForm();
    void fill(const SchoolView& school);
    void refresh();
    void rebuildBranding();
    void rebuildDocuments();
    void setBusy(bool busy);
    KycDetails details() const;
    QCoro::Task<> save() const;

    QString m_schoolId;
    std::optional<SchoolView> m_school;
    QList<SchoolDocView> m_documents;
    QString m_type = QStringLiteral("secondary");
    int m_termCount = 3;
    l10n::DocumentLanguage m_language;
    QStringList m_categories {QStringLiteral("general")};
    bool m_initialised = false;
    bool m_busy = false;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_pendingBody = nullptr;
    QWidget* m_formPage = nullptr;
    QWidget* m_waitingPage = nullptr;
    QFrame* m_returned = nullptr;
    QLabel* m_returnedText = nullptr;
    QLabel* m_missing = nullptr;
    QWidget* m_branding = nullptr;
    QVBoxLayout* m_brandingLayout = nullptr;
    QList<QLineEdit*> m_fields;
    QList<QPushButton*> m_categoryChips;
    QVBoxLayout* m_documentsLayout = nullptr;
    QWidget* m_documentRows = nullptr;
    QList<QPushButton*> m_documentButtons;
    QPushButton* m_saveDraft = nullptr;
    QPushButton* m_submit = nullptr;
};

} // namespace quillora::school
