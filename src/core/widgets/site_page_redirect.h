#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace quillora::widgets {

// A public page together with its path on the product's website ("/", "/about", "/contact"). The desktop
// application shows the page and does nothing else with the path.
class SitePageRedirect : public QWidget {
public:
    SitePageRedirect(QString sitePath, std::unique_ptr<QWidget> page, QWidget* parent = nullptr);

    const QString& sitePath() const { return m_sitePath; }
    QWidget* page() const { return m_page; }

private:
    QString m_sitePath;
    QWidget* m_page;
};

} // namespace quillora::widgets
