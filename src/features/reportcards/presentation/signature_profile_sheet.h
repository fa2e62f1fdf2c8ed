#pragma once

#include "features/reportcards/data/signature_profile_repository.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;

namespace quillora::widgets {
class AdaptiveTextField;
}

namespace quillora::reportcards {

// The signed-in user's own signature profile in one school: the name and title to print, the signature and the
// stamp, each uploaded, replaced or removed here and saved together. Nothing reaches the backend before Save.
class SignatureForm : public QWidget {
    Q_OBJECT
public:
    SignatureForm(QString schoolId, QString personId, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    // The error line above Save, empty when none.
    QString message() const { return m_message; }

    // Chooses a picture of a kind ("signature" or "stamp") with the file dialog.
    QCoro::Task<> pick(QString kind);
    void remove(const QString& kind);
    QCoro::Task<> save();

Q_SIGNALS:
    void saved();

private:
    struct Picture {
        std::optional<QByteArray> preview;
        std::optional<PickedPicture> chosen;
        bool removed = false;
        QLabel* box = nullptr;
        QPushButton* pickButton = nullptr;
        QPushButton* removeButton = nullptr;
    };

    QCoro::Task<> load();
    Picture& picture(const QString& kind) { return kind == u"stamp" ? m_stamp : m_signature; }
    QWidget* makeBlock(const QString& kind, const QString& heading);
    void refresh();
    void setMessage(const QString& text);

    QString m_schoolId;
    QString m_personId;
    QWidget* m_spinner = nullptr;
    QWidget* m_body = nullptr;
    widgets::AdaptiveTextField* m_name = nullptr;
    widgets::AdaptiveTextField* m_title = nullptr;
    Picture m_signature;
    Picture m_stamp;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_save = nullptr;
    QWidget* m_saveSpinner = nullptr;
    QString m_message;
    bool m_loading = true;
    bool m_saving = false;
};

// Opens "My signature" over `context` with the form of that school and person; true when it saved and closed,
// false when it was dismissed.
QCoro::Task<bool> showSignatureProfileSheet(QWidget* context, QString personId, QString schoolId);

} // namespace quillora::reportcards
