#pragma once

#include "core/widgets/adaptive_form.h"
#include "domain/geo/origin_regions.h"
#include "features/admissions/domain/admission.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QPushButton;
class QVBoxLayout;

namespace quillora::widgets {
class StickyFormActions;
}

namespace quillora::admissions {

// One titled group of the admission form.
struct AdmissionSection {
    QString title;
    QString icon;
    QList<QWidget*> fields;
};

// The full-page form on which the office records a new application or corrects one: the candidate, the previous
// school, the father, the mother and the guardian, in three columns of cards on wide windows and one column with
// a sticky Save below 600 pixels. It writes through AdmissionsRepository and closes itself after a save.
class AdmissionFormPage : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString schoolId;
        QList<std::pair<QString, QString>> classes; // sub-class id and name, in the order offered
        std::optional<Admission> existing; // none: a new application
    };

    explicit AdmissionFormPage(Fields fields, QWidget* parent = nullptr);
    ~AdmissionFormPage() override;

    // Validates and writes; closes the page once written.
    void save();
    // Closes the page without writing.
    void close();
    // Builds the form again from its state (the calendar buttons call it).
    void refresh();

    bool isSaving() const { return m_saving; }
    const QList<domain::OriginRegion>& regions() const { return m_regions; }

    // The five sections of the form for the current state, their controls made under `parent`.
    QList<AdmissionSection> admissionSections(QWidget* parent);

Q_SIGNALS:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> loadRegions();
    QCoro::Task<> write();
    void setSaving(bool saving);
    bool narrow() const;
    QWidget* buildWide(QWidget* parent);
    QWidget* buildMobile(QWidget* parent);
    QWidget* textField(const QString& key, const QString& label, QWidget* parent,
        widgets::AdaptiveTextField::KeyboardType keyboard = widgets::AdaptiveTextField::KeyboardType::text,
        bool required = false);
    QWidget* dateField(const QString& key, const QString& label, QWidget* parent);
    QWidget* originFields(bool division, QWidget* parent);

    Fields m_fields;
    QHash<QString, QString> m_text; // every text field's text, by its key
    std::optional<QString> m_gender;
    std::optional<QString> m_subClassId;
    std::optional<QString> m_region;
    std::optional<QString> m_division;
    QList<domain::OriginRegion> m_regions;
    bool m_saving = false;
    std::optional<bool> m_builtNarrow;

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;
    widgets::AdaptiveForm* m_form = nullptr;
    QList<QPushButton*> m_wideButtons; // Cancel, Save
    widgets::StickyFormActions* m_sticky = nullptr;
};

// Loads the school's classes and opens the form through `push` (a window of its own without one); completes
// when the form is closed.
QCoro::Task<> showAdmissionForm(QWidget* context, std::function<void(std::unique_ptr<QWidget>)> push, QString schoolId,
    std::optional<Admission> existing = std::nullopt);

} // namespace quillora::admissions
