#pragma once

#include "features/legal/domain/legal_document.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace quillora::legal {

// Stands before the home shell: while legal documents are outstanding it shows the consent screen, otherwise
// (also while the list is loading, and when it cannot be read) the home page it was given, built the first
// time it is needed and kept from then on.
//
//     {u"/home"_s, guardedPage([](const router::RouteState&) {
//          return std::make_unique<legal::ConsentGate>([] { return std::make_unique<HomeShell>(); });
//      })},
class ConsentGate : public QWidget {
    Q_OBJECT
public:
    using HomeBuilder = std::function<std::unique_ptr<QWidget>()>;

    explicit ConsentGate(HomeBuilder home, QWidget* parent = nullptr);

    // The home page once built, else none.
    QWidget* home() const { return m_home; }
    // The consent screen while it is shown, else none.
    class ConsentScreen* consentScreen() const { return m_consent; }

private:
    void show(const QList<LegalDocument>& outstanding);

    HomeBuilder m_homeBuilder;
    QStackedLayout* m_stack;
    QPointer<QWidget> m_home;
    QPointer<ConsentScreen> m_consent;
};

// Asks the signed-in user to accept the documents that changed since they last accepted them, in the interface
// language (again when it changes while the screen shows).
class ConsentScreen : public QWidget {
    Q_OBJECT
public:
    explicit ConsentScreen(QList<LegalDocument> documents, QWidget* parent = nullptr);

    const QList<LegalDocument>& documents() const { return m_documents; }
    bool busy() const { return m_busy; }
    QString errorText() const;
    // Records the acceptance of every document shown, then has the gate look again.
    void accept();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> acceptAll();
    void setBusy(bool busy);
    // Writes the texts in the interface language.
    void retranslate();

    QList<LegalDocument> m_documents;
    bool m_busy = false;
    QString m_error;
    QLabel* m_title;
    QLabel* m_body;
    QVBoxLayout* m_cards;
    QLabel* m_errorLabel;
    QPushButton* m_acceptButton;
    QWidget* m_spinner;
};

} // namespace quillora::legal
