#pragma once

#include "features/sync_status/presentation/account_sync_failures.h"
#include "features/sync_status/presentation/strip.h"

#include <qcoro/qcorotask.h>

class QPushButton;
class QToolButton;

namespace quillora::sync_status {

// A strip while local writes wait to be sent ("3 waiting to send") or, first, while the backend has refused
// some ("2 things could not be saved to the server.", with "See why" and a close button). Closed, it stays
// away for as long as it lives.
class SyncFailureBanner : public Strip {
    Q_OBJECT
public:
    explicit SyncFailureBanner(QWidget* parent = nullptr);

    QPushButton* seeWhyButton() const { return m_seeWhy; }
    QToolButton* closeButton() const { return m_close; }

    // Opens the sheet of refused writes; completes when it closes.
    QCoro::Task<> _show(QList<SyncFailure> failures, QString accountId);

protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void openSheet();

    QList<SyncFailure> m_failures;
    int m_pending = 0;
    bool m_dismissed = false;
    QString m_accountId; // the signed-in account whose refusals are shown; empty when signed out
    QPushButton* m_seeWhy;
    QToolButton* m_close;
};

// The content of the sheet: the explanation and the first 20 failures, newest first.
QWidget* syncFailureList(const QList<SyncFailure>& failures);

} // namespace quillora::sync_status
