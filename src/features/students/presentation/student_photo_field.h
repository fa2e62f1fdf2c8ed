#pragma once

#include "data/media/media_ref.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace quillora::students {

class StudentPhotoRepository;

// The Photo card of a pupil's form: the picture (the one chosen here, else the stored photo with the initials of
// the names typed, else a neutral circle), the title, the hint and the buttons to choose or forget a picture.
// A chosen picture lives only here until attach() stores it after the pupil's row was saved.
class StudentPhotoField : public QWidget {
    Q_OBJECT

public:
    // `existing`: the pupil's stored photo (the full picture), if any.
    StudentPhotoField(std::optional<media::MediaRef> existing, QWidget* parent);

    // The initials shown over a stored photo: the first letters of the trimmed names, upper-cased.
    void setNames(const QString& firstName, const QString& lastName);
    // Buttons disabled while the page saves.
    void setSaving(bool saving);
    // Opens the file dialog (images: png, jpg, jpeg, webp) and takes the chosen file.
    void pickPhoto();
    // Takes the file as the chosen picture when it decodes as one; else says so and keeps the earlier choice.
    void pickFile(const QString& path);
    // Stores the chosen picture as the pupil's photo; nothing without one. A failure is shown, not passed on.
    QCoro::Task<> attach(const StudentPhotoRepository& repository, QString schoolId, QString studentId);

    std::optional<QByteArray> chosen() const { return m_chosen; }

private:
    void rebuild();

    std::optional<media::MediaRef> m_existing;
    std::optional<QByteArray> m_chosen;
    QString m_initials;
    QHBoxLayout* m_row = nullptr;
    QPointer<QWidget> m_picture;
    QPushButton* m_pick = nullptr;
    QPushButton* m_remove = nullptr;
};

} // namespace quillora::students
