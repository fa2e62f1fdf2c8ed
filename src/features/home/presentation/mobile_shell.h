#pragma once

#include "features/home/domain/app_section.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::home {

class AppBottomNav;
struct BottomNavInputs;
class SchoolBrand;

struct MobileShellInputs {
    std::optional<QString> schoolId; // for the brand
    QList<AppSection> sections; // ordered
    AppSection current = AppSection::dashboard;
    std::function<void(AppSection)> onGoto;
    int unreadCount = 0;
    std::shared_ptr<const l10n::AppLocalizations> texts;
};

// The frame of phone-shaped windows: an app bar with the school's brand, the page title and the bell; the
// banners; the page; and the bottom bar (Menu, the two leading sections, Messages, Profile). Menu opens a
// sheet with every section.
class MobileShell : public QWidget {
    Q_OBJECT
public:
    // `body` is the page (the shell keeps ownership of its content); `banners` and `bell` may be null.
    MobileShell(
        MobileShellInputs inputs, QWidget* body, QList<QWidget*> banners, QWidget* bell, QWidget* parent = nullptr);

    // Shows another section and unread total in the same frame.
    void setCurrent(AppSection current, int unreadCount);

    AppBottomNav* bottomNav() const { return m_bottom; }
    SchoolBrand* brand() const { return m_brand; }
    QLabel* title() const { return m_title; }
    // The bar's sections (mobileBarSections of the ordered sections).
    const QList<AppSection>& barSections() const { return m_bar; }
    // Opens the Menu sheet and shows the chosen section; completes when the sheet has closed.
    QCoro::Task<> openMore();

private:
    // The brand, with the school's name on the dashboard only, and the title elsewhere.
    void placeBrandAndTitle();
    BottomNavInputs bottomInputs() const;

    MobileShellInputs m_inputs;
    QList<AppSection> m_bar;
    AppBottomNav* m_bottom;
    QHBoxLayout* m_barRow = nullptr;
    SchoolBrand* m_brand = nullptr;
    std::optional<bool> m_brandNamed;
    QLabel* m_title = nullptr;
};

// The label of a section in the Menu sheet: the academia sections prefixed ("Academia: ", "Academia : ").
QString menuLabel(AppSection section, const l10n::AppLocalizations& texts);

// The highlighted slot of the ordinary bottom bar: n + 2 for Profile, n + 1 for Messages, k + 1 for the k-th
// bar section, 0 (Menu) otherwise, where n is the number of bar sections.
int bandSelection(AppSection shown, const QList<AppSection>& barSections);

} // namespace quillora::home
