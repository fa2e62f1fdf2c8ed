/*
 * Wraps a page in a layout without margins so that it fills this widget, whose Qt parentage takes
 * over ownership from the caller's unique_ptr.
 */
#include "core/widgets/site_page_redirect.h"

#include <QVBoxLayout>

namespace quillora::widgets {

SitePageRedirect::SitePageRedirect(QString sitePath, std::unique_ptr<QWidget> page, QWidget* parent)
    : QWidget(parent)
    , m_sitePath(std::move(sitePath))
    , m_page(page.release())
{
    setObjectName(QStringLiteral("site_page_redirect"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
}

} // namespace quillora::widgets
