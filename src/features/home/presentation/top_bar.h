#pragma once

#include "features/auth/domain/auth_state.h"
#include "features/home/domain/app_section.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::widgets {
class OneLineLabel;
}

namespace quillora::home {

class SchoolBrand;

// The avatar with the display name's initial (and the name itself on windows from 840 px); runs the profile
// action when tapped.
class ProfileButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProfileButton(QWidget* parent = nullptr);
    void setShowName(bool show);
    QString initial() const { return m_initial; }
    QString displayName() const { return m_name; }
    bool showsName() const { return m_showName; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setDisplayName(const QString& name);
    QString m_name;
    QString m_initial = QStringLiteral("?");
    bool m_showName = false;
};

// The three-dot menu: switch light and dark, sign out.
class AccountMenu : public QToolButton {
    Q_OBJECT
public:
    AccountMenu(const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
    QAction* themeAction() const { return m_theme; }
    QAction* signOutAction() const { return m_signOut; }

private:
    QAction* m_theme;
    QAction* m_signOut;
};

// The active school's name with an expand icon; a tap offers the user's schools and makes the chosen one
// active.
class SchoolSwitcher : public QPushButton {
    Q_OBJECT
public:
    SchoolSwitcher(const auth::Authenticated& user, const l10n::AppLocalizations& texts, QWidget* parent = nullptr);

private:
    void choose();
    auth::Authenticated m_user;
    QString m_title;
};

struct TopBarInputs {
    auth::Authenticated user;
    std::function<void(AppSection)> navigate; // empty on the verification frame and for operators
    std::function<void()> profileAction; // empty on the verification frame
    bool operatorBar = false; // the brand shows the product, not a school
    int windowWidth = 0;
};

// The bar above the wide frames: the school brand, then the messages button and the bell (when provided),
// the school switcher (with more than one membership), the profile button, the language menu and the account
// menu. 56 px high.
class TopBar : public QWidget {
    Q_OBJECT
public:
    TopBar(TopBarInputs inputs, std::shared_ptr<const l10n::AppLocalizations> texts, QWidget* parent = nullptr);

    void setWindowWidth(int width);
    SchoolBrand* brand() const { return m_brand; }
    ProfileButton* profileButton() const { return m_profile; }
    SchoolSwitcher* schoolSwitcher() const { return m_switcher; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeBrand();

    TopBarInputs m_inputs;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    QHBoxLayout* m_row;
    SchoolBrand* m_brand = nullptr;
    ProfileButton* m_profile = nullptr;
    SchoolSwitcher* m_switcher = nullptr;
    double m_brandSize = 0;
};

} // namespace quillora::home
