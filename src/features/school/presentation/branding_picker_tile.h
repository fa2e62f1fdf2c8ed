#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;

namespace quillora::school {

// Picks, replaces and removes one of the school's branding pictures: its preview, the title (with an error mark
// when the picture is required and missing), the hint, "Not set" without a picture, and "Upload" or "Replace"
// with "Remove". One operation at a time: both buttons are disabled while it runs. The tile changes when the new
// path arrives with the school's row; failures are shown as messages.
class BrandingPickerTile : public QWidget {
    Q_OBJECT
public:
    BrandingPickerTile(QString schoolId, QString kind, const QString& title, const QString& hint,
        std::optional<QString> path, bool required, int previewWidth, int previewHeight, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // Opens the file dialog (images: png, jpg, jpeg, webp, gif) and uploads the chosen file.
    void pick();
    // Uploads the file at `filePath` as the school's picture of this kind.
    QCoro::Task<> upload(QString filePath);
    // Clears the school's picture of this kind.
    QCoro::Task<> remove();

private:
    void setBusy(bool busy);

    QString m_schoolId;
    QString m_kind;
    bool m_hasPicture;
    bool m_busy = false;
    QPushButton* m_upload = nullptr;
    QPushButton* m_remove = nullptr;
};

} // namespace quillora::school
