#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/profile/domain/profile.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quillora::widgets {
class AdaptiveForm;
class AdaptiveTextField;
} // namespace quillora::widgets

namespace quillora::profile {

class ProfileAvatar;

// Asks the user for a picture file (the native file dialog); an empty text when they cancel.
using PhotoPicker = std::function<QString(QWidget* context, const QString& filter)>;
// The native file dialog; tests put a picker of their own in its place.
extern const state::Provider<PhotoPicker> photoPickerProvider;

// Makes the home shell's school switcher, or nothing (one school).
using SchoolSwitcherFactory = std::function<std::unique_ptr<QWidget>()>;

// The signed-in user's own profile: the picture, name, phone, sex, date of birth and a line about themself, saved
// to the local `person` row (so it works offline); then two-step sign-in and the account controls. Without a row
// (not synchronised yet) a message takes the form's place. It speaks the interface language, and is drawn again when
// that changes while it shows.
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    explicit ProfilePage(SchoolSwitcherFactory schoolSwitcher = {}, QWidget* parent = nullptr);
    ~ProfilePage() override;

    bool busy() const { return m_busy; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void seed(const Profile& profile);
    void setBusy(bool busy);
    void buildForm(const Profile& profile);
    void buildUnavailable(const QString& message);
    void addAccountControls();
    QCoro::Task<> save(Profile shown);
    QCoro::Task<> pickPhoto(Profile shown);

    SchoolSwitcherFactory m_schoolSwitcher;
    QVBoxLayout* m_content = nullptr;
    QPointer<QWidget> m_body;
    QPointer<widgets::AdaptiveForm> m_form;
    QPointer<widgets::AdaptiveTextField> m_name;
    QPointer<widgets::AdaptiveTextField> m_phone;
    QPointer<widgets::AdaptiveTextField> m_bio;
    QPointer<QLineEdit> m_dateOfBirth;
    QPointer<QWidget> m_dateButton;
    QPointer<QPushButton> m_saveButton;
    QPointer<QPushButton> m_photoButton;
    QPointer<ProfileAvatar> m_avatar;

    state::AsyncValue<std::optional<Profile>> m_profile;
    std::optional<QString> m_avatarUrl;
    // What the user has typed, kept across redraws.
    QString m_nameText;
    QString m_phoneText;
    QString m_bioText;
    std::optional<QString> m_chosenSex;
    std::optional<QString> m_chosenDateOfBirth;
    bool m_busy = false;
    bool m_seeded = false;
};

} // namespace quillora::profile
