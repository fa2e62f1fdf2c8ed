#pragma once

#include "domain/geo/origin_regions.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::widgets {
class AdaptiveForm;
class AdaptiveTextField;
class StickyFormActions;
template <class T> class PickerField;
} // namespace quillora::widgets

namespace quillora::students {

class CardColumns;
class StudentCard;
class StudentPhotoField;

// The form on which the school office enrols a pupil, or corrects one (with `studentId`): the pupil's photo,
// names, gender, class and date of birth, the parent or guardian, and where the pupil comes from (pickers of
// the regions and divisions for a school in Cameroon, free text otherwise). Saving writes the local register; a
// new pupil is then connected to the parent accounts of the guardian's contact, once the pupil's row has
// reached the server and within the time limit, and the sign-up sheet is shown. The page closes itself after a
// save; its app bar also opens the student import.
class AddStudentPage : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString schoolId;
        std::optional<QString> initialSubClassId;
        std::optional<QString> studentId; // edit this pupil
    };

    explicit AddStudentPage(Fields fields, QWidget* parent = nullptr);
    ~AddStudentPage() override;

    QString pageTitle() const;
    bool isEditing() const { return m_fields.studentId.has_value(); }
    bool isSaving() const { return m_saving; }
    // The opening loads that have finished (classes, regions, the edited row), for tests.
    int loadsDone() const { return m_loadsDone; }
    const QList<std::pair<QString, QString>>& classes() const { return m_classes; }
    const QList<domain::OriginRegion>& regions() const { return m_regions; }
    std::optional<QString> subClassId() const { return m_subClassId; }

    // The save control's action: validates, writes and, as the mode says, shows the sheet and closes.
    QCoro::Task<> save();

Q_SIGNALS:
    // The page closes after a save (true); it is then deleted.
    void finished(bool saved);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> loadClasses();
    void loadRegions();
    QCoro::Task<> applyRegions();
    QCoro::Task<> loadExisting();
    void loadDone();
    void buildOriginFields();
    void rebuildDivisionPicker();
    void buildPhotoField(std::optional<QString> photoPath, std::optional<QString> thumbPath);
    void applyShape();
    void setSaving(bool saving);
    void openImport();
    QCoro::Task<> attachPhoto(QString studentId);
    std::optional<QString> regionOfOrigin() const;
    std::optional<QString> divisionOfOrigin() const;
    void finish();

    Fields m_fields;
    QString m_gender = QStringLiteral("F"); // as the school's rows keep it
    std::optional<QString> m_subClassId;
    QList<std::pair<QString, QString>> m_classes;
    QList<domain::OriginRegion> m_regions;
    std::optional<QString> m_region;
    std::optional<QString> m_division;
    bool m_saving = false;
    bool m_checking = false; // the validators speak only while a save checks the form
    bool m_regionsAsked = false;
    int m_loadsDone = 0;

    QLabel* m_title = nullptr;
    QPushButton* m_import = nullptr;
    widgets::AdaptiveForm* m_form = nullptr;
    CardColumns* m_columns = nullptr;
    StudentCard* m_photoCard = nullptr;
    QPointer<StudentPhotoField> m_photo;
    widgets::AdaptiveTextField* m_firstName = nullptr;
    widgets::AdaptiveTextField* m_lastName = nullptr;
    widgets::AdaptiveTextField* m_dateOfBirth = nullptr;
    widgets::AdaptiveTextField* m_guardianName = nullptr;
    widgets::AdaptiveTextField* m_guardianPhone = nullptr;
    widgets::AdaptiveTextField* m_guardianEmail = nullptr;
    widgets::AdaptiveTextField* m_placeOfBirth = nullptr;
    widgets::AdaptiveTextField* m_previousClass = nullptr;
    widgets::AdaptiveTextField* m_regionText = nullptr;
    widgets::AdaptiveTextField* m_divisionText = nullptr;
    widgets::PickerField<QString>* m_genderPicker = nullptr;
    widgets::PickerField<QString>* m_classPicker = nullptr;
    widgets::PickerField<QString>* m_regionPicker = nullptr;
    QPointer<widgets::PickerField<QString>> m_divisionPicker;
    QVBoxLayout* m_originBox = nullptr;
    QPushButton* m_saveButton = nullptr;
    widgets::StickyFormActions* m_sticky = nullptr;
};

} // namespace quillora::students
