#include "features/home/presentation/operator_frame.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/kit.h"
#include "features/home/presentation/app_bottom_nav.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

OperatorFrame::OperatorFrame(QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"platform_mobile_frame"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* appBar = new QWidget(this);
    appBar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(appBar);
    barRow->setContentsMargins(16, 0, 4, 0);
    m_title = widgets::makeLabel(QString(), theme::TextStyle::titleLarge, appBar);
    m_title->setObjectName(u"mobile_title"_s);
    widgets::setBold(m_title);
    barRow->addWidget(m_title, 1);
    column->addWidget(appBar);
    column->addWidget(content, 1);
    m_bottom = new AppBottomNav(this);
    column->addWidget(m_bottom);
}

void OperatorFrame::setTitle(const QString& title)
{
    m_title->setText(title);
}

} // namespace quillora::home
