#pragma once

#include "core/widgets/content_button.h"
#include "features/auth/domain/account_kind.h"

#include <QPushButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::sign_up {

// A tappable card of an account kind: its icon on a tile of its accent colour, its title, its blurb and a chevron
// (`striped` adds the accent stripe along the left edge, as the narrow rows show it).
class KindCard : public widgets::ContentButton {
    Q_OBJECT
public:
    KindCard(auth::AccountKind kind, bool striped, QWidget* parent = nullptr);
    void refresh(const l10n::AppLocalizations& texts);
    auth::AccountKind kind() const { return m_kind; }

private:
    auth::AccountKind m_kind;
    QLabel* m_title;
    QLabel* m_blurb;
};

// The two numbered steps with the line between them (the first shows a check mark once it is done).
class StepDots : public QWidget {
    Q_OBJECT
public:
    explicit StepDots(QWidget* parent = nullptr);
    void setStep(int step);
    int step() const { return m_step; }
    QSize sizeHint() const override { return {120, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_step = 0;
};

// "Check your email": the opened-mail icon, the title, the sentence naming the address and "Back to sign in".
class ConfirmPanel : public QWidget {
    Q_OBJECT
public:
    ConfirmPanel(std::function<void()> backToSignIn, QWidget* parent = nullptr);
    void refresh(const l10n::AppLocalizations& texts, const QString& email);

private:
    QLabel* m_title;
    QLabel* m_body;
    QPushButton* m_back;
};

} // namespace quillora::sign_up
