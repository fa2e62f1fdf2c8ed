#pragma once

#include "features/auth/domain/account_kind.h"
#include "features/sign_up/domain/sign_up_values.h"

#include <QSet>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::adaptive {
class AdaptiveScreen;
}
namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::sign_up {

// Navigation by location, replacing the current one ("/sign-in").
using Navigate = std::function<void(const QString& location, const QVariant& extra)>;

// What the two layouts of the sign-up screen have in common.
class SignUpLayout {
public:
    virtual ~SignUpLayout() = default;
    // Runs the rules of the fields shown and shows their messages; true when all pass.
    virtual bool validate() = 0;
    // Shows the screen's current state in the interface language.
    virtual void refresh() = 0;
};

// The page of "/sign-up": choose an account kind, fill in its form, accept the legal documents and create the
// account. Staff and pupils claim their school's record by code, a new school registers through the product's
// service, parents and organisations sign up with the auth service. The state lives here; the wide and the
// narrow layouts show it and call its actions.
class SignUpScreen : public QWidget {
    Q_OBJECT
public:
    enum class Step { choose, details };

    SignUpScreen(std::optional<auth::AccountKind> kind, Navigate navigate, QWidget* parent = nullptr);
    ~SignUpScreen() override;

    Step step() const { return m_step; }
    std::optional<auth::AccountKind> kind() const { return m_kind; }
    const SignUpValues& values() const { return m_values; }
    bool consentAccepted() const { return m_consentAccepted; }
    bool consentPrompt() const { return m_consentPrompt; }
    bool busy() const { return m_busy; }
    const QString& errorText() const { return m_error; }
    bool awaitingConfirmation() const { return m_awaitingConfirmation; }
    bool obscured(Field field) const { return !m_shownPasswords.contains(int(field)); }
    const l10n::AppLocalizations& texts() const { return *m_texts; }
    // The controls of the chosen kind's form; empty while no kind is chosen.
    QList<Field> fields() const;

    // Typing and choosing: values are kept for the life of the screen.
    void setText(Field field, const QString& text);
    void setSchoolRole(const QString& code);
    void setOrgType(const QString& code);
    void setAlsoPrincipal(bool on);
    void toggleObscured(Field field);

    // The actions both layouts offer.
    void chooseKind(auth::AccountKind kind);
    void back();
    void setConsent(bool accepted);
    void submit();
    void goToSignIn();

    adaptive::AdaptiveScreen* adaptiveScreen() const { return m_adaptive; }
    QWidget* currentLayout() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> submitting();
    void refreshLayouts();

    Navigate m_navigate;
    std::shared_ptr<const l10n::AppLocalizations> m_texts;
    SignUpValues m_values;
    Step m_step = Step::choose;
    std::optional<auth::AccountKind> m_kind;
    bool m_consentAccepted = false;
    bool m_consentPrompt = false;
    bool m_busy = false;
    QString m_error;
    bool m_awaitingConfirmation = false;
    QSet<int> m_shownPasswords;
    adaptive::AdaptiveScreen* m_adaptive = nullptr;
};

} // namespace quillora::sign_up
