#pragma once

#include "core/widgets/shown_text.h"
#include "features/sign_in/presentation/sign_in_screen.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quillora::sign_in {

class ResetPasswordScreen;

// What the reset screen's two layouts have in common.
class ResetPasswordLayout {
public:
    virtual ~ResetPasswordLayout() = default;
    virtual bool validate() = 0;
    virtual void refresh() = 0;
};

// The page of "/reset-password": the login, the code the school issued and a new password twice; the product's
// service checks the code and sets the password, then the user is signed in with the answered e-mail. It speaks the
// interface language and is drawn again when that changes.
class ResetPasswordScreen : public QWidget {
    Q_OBJECT
public:
    ResetPasswordScreen(std::optional<QString> login, Navigate navigate, QWidget* parent = nullptr);
    ~ResetPasswordScreen() override;

    QString login() const { return m_login; }
    QString code() const { return m_code; }
    QString newPassword() const { return m_newPassword; }
    QString confirmation() const { return m_confirmation; }
    bool obscure() const { return m_obscure; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error.text(); }
    // The interface language's catalogue.
    const l10n::AppLocalizations& texts() const;

    void setLogin(const QString& text);
    void setCode(const QString& text);
    void setNewPassword(const QString& text);
    void setConfirmation(const QString& text);
    void toggleObscure();

    void submit();
    void back();

    // The validators of both layouts.
    static QString loginError(const QString& text, const l10n::AppLocalizations& texts);
    static QString codeError(const QString& text, const l10n::AppLocalizations& texts);
    static QString newPasswordError(const QString& text, const l10n::AppLocalizations& texts);
    static QString confirmationError(const QString& text, const QString& password, const l10n::AppLocalizations& texts);
    // The text of a refusal's "error" code.
    static QString refusalText(const QString& code, const l10n::AppLocalizations& texts);

    QWidget* currentLayout() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> reset();
    void refreshLayouts();

    Navigate m_navigate;
    QString m_login;
    QString m_code;
    QString m_newPassword;
    QString m_confirmation;
    bool m_obscure = true;
    bool m_busy = false;
    widgets::ShownText m_error;
    class adaptive::AdaptiveScreen* m_adaptive = nullptr;
};

} // namespace quillora::sign_in
