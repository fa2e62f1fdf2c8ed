#pragma once

#include "features/settings/presentation/settings_card.h"

#include <functional>
#include <memory>

namespace quillora::settings {

// The settings page's own cards.

// "Language": the interface language of this user (automatic, English, Français).
class InterfaceLanguageCard : public SettingsCard {
    Q_OBJECT
public:
    explicit InterfaceLanguageCard(QWidget* parent = nullptr);
};

// "Role permissions (reference)": who does what, in English whatever the interface language.
class PermissionsCard : public SettingsCard {
    Q_OBJECT
public:
    explicit PermissionsCard(QWidget* parent = nullptr);

protected:
    // The roles of a line are a list composed of their names: a new language composes it again.
    void changeEvent(QEvent* event) override;

private:
    void showRoles();
};

// "Recycle bin": opens the school's recycle bin through `open`.
class RecycleBinCard : public SettingsCard {
    Q_OBJECT
public:
    using Open = std::function<void(std::unique_ptr<QWidget> page)>;
    RecycleBinCard(QString schoolId, Open open, QWidget* parent = nullptr);
};

// "Privacy and terms": each legal document in the interface language, opened for reading on a tap.
class LegalCard : public SettingsCard {
    Q_OBJECT
public:
    explicit LegalCard(QWidget* parent = nullptr);
};

} // namespace quillora::settings
