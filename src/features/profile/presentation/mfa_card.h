#pragma once

#include "core/state/async_value.h"
#include "features/profile/domain/mfa_factor.h"

#include <QFrame>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace quillora::profile {

// Two-step sign-in of the signed-in user: whether it is on, each confirmed authenticator with its "Turn off", or the
// action that turns it on through the setup sheet. Busy while an enrolment runs, which disables every action. Its
// texts are the interface language's, drawn again when that changes.
class MfaCard : public QFrame {
    Q_OBJECT
public:
    explicit MfaCard(QWidget* parent = nullptr);

    bool busy() const { return m_busy; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    QCoro::Task<> enroll();
    QCoro::Task<> remove(QString factorId);

    QVBoxLayout* m_state = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    state::AsyncValue<QList<MfaFactor>> m_factors;
    bool m_busy = false;
};

} // namespace quillora::profile
