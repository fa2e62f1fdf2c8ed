#pragma once

#include "quillora_domain/updates/update_policy.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::widgets {
class IconView;
}

namespace quillora::updates {

struct UpdateManifest;

// The banner of an update: "Update available" (with "Later") or "Update required" (it stays), with an
// "Update" button that opens the download address in the browser when the service gives one. Without an
// update to show it takes no space. Its texts are the interface language's, redrawn when that changes.
class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    // How the download address is opened; the default browser unless replaced.
    using UrlOpener = std::function<void(const QUrl&)>;

    explicit UpdateBanner(QWidget* parent = nullptr);
    void setUrlOpener(UrlOpener opener) { m_open = std::move(opener); }

    bool dismissed() const { return m_dismissed; }
    QString titleText() const;
    QString messageText() const;
    QPushButton* updateButton() const { return m_update; }
    QPushButton* laterButton() const { return m_later; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void dismiss();
    void openDownload();

    std::optional<domain::UpdateDecision> m_decision;
    QString m_downloadUrl;
    bool m_dismissed = false;
    UrlOpener m_open;
    QLabel* m_title;
    QLabel* m_message;
    widgets::IconView* m_icon;
    QPushButton* m_update;
    QPushButton* m_later;
};

// The banner's message for an update to `version`: with or without a download address.
QString updateBannerMessage(const l10n::AppLocalizations& texts, bool mandatory, bool withLink, const QString& version);

} // namespace quillora::updates
