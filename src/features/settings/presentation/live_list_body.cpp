/*
 * Shows one of three states in a single column by hiding the other widgets. Each show method sets
 * the whole state, so they may be called in any order; loading comes first.
 */
#include "features/settings/presentation/live_list_body.h"

#include "core/widgets/kit.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::settings {

LiveListBody::LiveListBody(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_progress(new QProgressBar(this))
    , m_error(widgets::makeLabel({}, theme::TextStyle::bodyMedium, this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_progress->setObjectName(u"liveListProgress"_s);
    // An equal minimum and maximum of 0 make the bar run without showing a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_error->setObjectName(u"liveListError"_s);
    m_error->setWordWrap(true);
    widgets::setTone(m_error, widgets::Tone::error);
    m_column->addWidget(m_progress);
    m_column->addWidget(m_error);
    showLoading();
}

void LiveListBody::showLoading()
{
    m_progress->show();
    m_error->hide();
    if (m_content)
        m_content->hide();
}

void LiveListBody::showError(const QString& text)
{
    m_progress->hide();
    m_error->setText(text);
    m_error->show();
    if (m_content)
        m_content->hide();
}

void LiveListBody::showContent(QWidget* content)
{
    m_progress->hide();
    m_error->hide();
    // The old content is destroyed at once, so the new widget must not be the one already shown,
    // nor a child of it.
    delete m_content;
    m_content = content;
    content->setParent(this);
    m_column->addWidget(content);
    // Changing a widget's parent hides it, so it has to be shown explicitly.
    content->show();
}

} // namespace quillora::settings
