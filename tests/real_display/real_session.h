#pragma once

#include "programs.h"
#include "x_display.h"

#include "features/home/domain/app_section.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QLineEdit;

namespace quillora::home {
class SideNavTile;
}

namespace quillora::testing {

// The whole program as a person uses it, for tests that drive it through one journey: quillora-backend with the
// demonstration school, the real quillora on an X server of its own (platform "xcb"), driven only by X input
// events and judged by X screenshots, and beside it the same program drawn off screen by the test's process
// against the same server (the reference), which shows where to click and what the window should show.
class RealSession {
public:
    explicit RealSession(QString area);
    ~RealSession();

    // Starts the server with the demonstration school, the reference and the program; false when one fails.
    bool start();
    const QList<DemoAccount>& accounts() const { return m_accounts; }
    // The first account holding `role` and none of `without`.
    DemoAccount account(const QString& role, const QStringList& without = {}) const;
    BackendProcess& backend() { return *m_backend; }
    ApplicationProcess& app() { return *m_app; }
    XDisplay& display() { return *m_display; }
    QWidget* reference() const { return m_reference.get(); }

    // Signs in with the code (or e-mail) and password in both, accepts the legal documents when asked, and
    // waits for the home shell; false when it does not show.
    bool signIn(const QString& identifier, const QString& password);
    // File, then "Sign out", in both.
    bool signOut();
    // Waits until both hold the school's classes.
    bool waitForSync(std::chrono::milliseconds timeout);

    // Clicks in the real window where the reference shows `widget`, and clicks it in the reference.
    void click(QWidget* widget);
    // The reference's side navigation entry of `section`, in sight (its group opened, the column scrolled).
    home::SideNavTile* tile(home::AppSection section);
    // Opens `section` from the side navigation in both.
    bool open(home::AppSection section);

    template <typename Widget> Widget* visible(const QString& name) const
    {
        for (auto* child : m_reference->findChildren<Widget*>(name))
            if (child->isVisible())
                return child;
        return nullptr;
    }

    QImage windowPicture() const;
    QImage referencePicture() const;
    // Whether the real window comes to look like the reference within `timeout`; keeps both pictures as
    // <name>.png and <name>-offscreen.png, and the legibility faults of the reference's widgets in `faults`.
    bool sameScreen(const QString& name, std::chrono::milliseconds timeout, QStringList* faults = nullptr);

    // Whether `condition` holds within `timeout`, tried every 100 ms.
    static bool within(std::chrono::milliseconds timeout, const std::function<bool()>& condition);
    // The share of pixels alike in both pictures (no channel apart by more than `tolerance`).
    static double sameness(const QImage& a, const QImage& b, int tolerance = 40);

private:
    bool startReference();
    QRect window() const;
    QPoint onScreen(QWidget* widget) const;
    QLineEdit* signInField(const QString& name) const;
    void typeInto(QLineEdit* input, const QString& text);
    home::SideNavTile* scrolledTo(home::SideNavTile* entry);

    QString m_area;
    std::unique_ptr<XDisplay> m_display;
    std::unique_ptr<BackendProcess> m_backend;
    std::unique_ptr<ApplicationProcess> m_app;
    std::unique_ptr<QWidget> m_reference;
    QList<DemoAccount> m_accounts;
    bool m_placed = false;
};

} // namespace quillora::testing
