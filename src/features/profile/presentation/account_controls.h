#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QCheckBox;
class QLabel;

namespace quillora::widgets {
class MobileListTile;
}

namespace quillora::profile {

// The personal preferences and the sign-out at the foot of the profile page: the school switcher (when the user
// belongs to several schools), the light or dark theme, the interface language and signing out. Keeps no state of
// its own: every row reads a provider and acts through it, in the interface language, drawn again when it changes.
class AccountControls : public QWidget {
    Q_OBJECT
public:
    explicit AccountControls(std::unique_ptr<QWidget> schoolSwitcher = {}, QWidget* parent = nullptr);

    widgets::MobileListTile* themeRow() const { return m_theme; }
    widgets::MobileListTile* languageRow() const { return m_language; }
    widgets::MobileListTile* signOutRow() const { return m_signOut; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QCoro::Task<> pickLanguage();
    QCoro::Task<> signOut();

    widgets::MobileListTile* m_theme = nullptr;
    widgets::MobileListTile* m_language = nullptr;
    widgets::MobileListTile* m_signOut = nullptr;
    QCheckBox* m_switch = nullptr;
    QLabel* m_heading = nullptr;
};

} // namespace quillora::profile
