#pragma once

#include "features/dashboard/domain/dashboard_cards.h"
#include "features/dashboard/presentation/count_row.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace quillora::home {
struct SectionPageContext;
}

namespace quillora::dashboard {

// The first page after sign-in: a greeting with the user's role and school, the member's counts and shortcuts,
// and the cards the user's roles and account call for. Wide windows show one centred column with the shortcut
// grid; mobile ones a greeting head and the cards, without the grid. Built again when the user, their roles or
// the window's shape change.
class DashboardPage : public QWidget {
    Q_OBJECT
public:
    using Push = std::function<void(std::unique_ptr<QWidget>)>;
    DashboardPage(Navigate navigate, Push push, QWidget* parent = nullptr);

    // The cards shown, in order (tests).
    QList<DashboardCard> cards() const { return m_cards; }
    CountRow* countRow() const { return m_countRow; }
    bool mobile() const { return m_mobile.value_or(false); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Shown;
    void rebuild();
    QWidget* buildCard(DashboardCard card, const Shown& shown, QWidget* parent);

    Navigate m_navigate;
    Push m_push;
    QString m_signature;
    std::optional<bool> m_mobile;
    QList<DashboardCard> m_cards;
    QPointer<QWidget> m_content;
    QPointer<QLabel> m_greeting;
    QPointer<CountRow> m_countRow;
};

// Puts the dashboard into the home shell's dashboard section.
void registerDashboardPage();

} // namespace quillora::dashboard
