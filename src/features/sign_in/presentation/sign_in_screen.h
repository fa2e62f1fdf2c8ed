#pragma once

#include "features/sign_in/presentation/sign_in_port.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quillora::adaptive {
class AdaptiveScreen;
}
namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::sign_in {

// Navigation by location, replacing the current one: "/sign-up", "/reset-password" with the identifier.
using Navigate = std::function<void(const QString& location, const QVariant& extra)>;

// What the sign-in screen's two layouts have in common: validating their form, and showing the screen's state.
class SignInLayout {
public:
    virtual ~SignInLayout() = default;
    // Runs the validators of the fields shown; true when all pass.
    virtual bool validate() = 0;
    // Shows the screen's current state (texts, busy, error, remember) and its texts in the interface language.
    virtual void refresh() = 0;
};

// The page of "/sign-in": sign-in by e-mail, or by a staff or student code or a phone number that the product's
// service resolves to the account's e-mail; the remembered sign-in; the links to sign-up and to the reset with a
// code. It never leaves by itself: the router moves a signed-in user on. It speaks the interface language and is
// drawn again when that changes.
class SignInScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignInScreen(Navigate navigate, QWidget* parent = nullptr);
    ~SignInScreen() override;

    // The state both layouts show.
    QString identifier() const { return m_identifier; }
    QString password() const { return m_password; }
    bool obscure() const { return m_obscure; }
    bool remember() const { return m_remember; }
    bool resolving() const { return m_resolving; }
    // A resolution or a sign-in under way.
    bool busy() const;
    // The one-line text of the last sign-in's failure, or empty.
    QString errorText() const;
    // The interface language's catalogue.
    const l10n::AppLocalizations& texts() const;

    void setIdentifier(const QString& identifier);
    void setPassword(const QString& password);
    void setRemember(bool remember);
    void toggleObscure();

    // Validates the form shown and signs in.
    void submit();
    void openReset();
    void createAccount();

    // The validators of both layouts.
    static QString identifierError(const QString& text, const l10n::AppLocalizations& texts);
    static QString passwordError(const QString& text, const l10n::AppLocalizations& texts);

    adaptive::AdaptiveScreen* adaptiveScreen() const { return m_adaptive; }
    QWidget* currentLayout() const;

Q_SIGNALS:
    void changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> readSavedLogin();
    QCoro::Task<> signIn();
    // Asks for the authenticator code while the sign-in waits for its second step; Cancel gives the sign-in up.
    QCoro::Task<> askCode();
    // The e-mail of a code or phone number, or none after telling the user why not.
    QCoro::Task<std::optional<QString>> resolve(QString identifier);
    void refreshLayouts();
    void focusIdentifier();

    Navigate m_navigate;
    SignInSnapshot m_snapshot;
    QString m_identifier;
    QString m_password;
    bool m_obscure = true;
    bool m_remember = false;
    bool m_resolving = false;
    bool m_submitting = false;
    bool m_askingCode = false;
    adaptive::AdaptiveScreen* m_adaptive = nullptr;
};

} // namespace quillora::sign_in
