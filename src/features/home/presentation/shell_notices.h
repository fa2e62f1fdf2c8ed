#pragma once

#include <QWidget>

class QLabel;

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::home {

// The strip shown on the mobile shell to a user whose account is not linked to a school yet.
class SetupIncompleteBanner : public QWidget {
    Q_OBJECT
public:
    explicit SetupIncompleteBanner(const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};

// The page of the verification frame for everyone but the principal and the proprietor.
class AwaitingVerificationNotice : public QWidget {
    Q_OBJECT
public:
    explicit AwaitingVerificationNotice(const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
};

} // namespace quillora::home
