/*
 * Lays out the console's pages and shows the state of their lists. PlatformScroll stacks a header
 * and an empty body column, and sets its margins anew on each resize. AsyncListSection holds one
 * widget at a time: its show functions build or take a widget and pass it to replace(), which
 * drops the former one and records the state's name. makeStatusChip() picks a badge's colour from
 * the status text.
 */
#include "features/console/presentation/platform_frame.h"

#include "features/console/presentation/console_texts.h"

#include "core/theme/color_scheme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/status_badge.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::console {

PlatformScroll::PlatformScroll(widgets::ShownText title, QString icon, QWidget* parent)
    : QWidget(parent)
{
    m_column = widgets::fillWithPageColumn(this, 1160);
    m_column->setSpacing(16);
    m_column->addWidget(new widgets::PageHeader({&widgets::UiTexts::platformEyebrow, std::move(title), icon}));
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_column->addLayout(m_body);
    // Takes the spare height, so that a short page stays at the top.
    m_column->addStretch(1);
}

void PlatformScroll::resizeEvent(QResizeEvent* event)
{
    // The event carries the new width: 599 gives margins of 16, 600 gives 24.
    const int margin = event->size().width() < 600 ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
    QWidget::resizeEvent(event);
}

AsyncListSection::AsyncListSection(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    // A new section counts as loading, so it has a widget and a state from the start.
    showLoading();
}

void AsyncListSection::replace(QWidget* widget, const QString& state)
{
    // takeAt() gives up only the layout item, which has to be deleted here; the widget remains a
    // child of the section. It is hidden at once so that it does not overlap the new one, and
    // deleteLater() lets a handler still running inside it finish first.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* shown = item->widget()) {
            shown->hide();
            shown->deleteLater();
        }
        delete item;
    }
    // The label goes away with the old widget. Callers that show a text therefore set m_text after
    // replace(), as setting it before would lose it here.
    m_text = nullptr;
    m_current = widget;
    m_state = state;
    m_layout->addWidget(widget);
}

void AsyncListSection::showLoading()
{
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 32, 0, 0);
    layout->addWidget(new widgets::ProgressSpinner(32, 3, theme::ColorRole::primary, holder), 0, Qt::AlignHCenter);
    replace(holder, u"loading"_s);
}

void AsyncListSection::showError(const QString& message)
{
    auto* label
        = widgets::makeLabel([message] { return couldNotLoadText(message); }, theme::TextStyle::bodyMedium, this);
    label->setObjectName(u"platformListError"_s);
    label->setWordWrap(true);
    widgets::setTone(label, widgets::Tone::error);
    replace(label, u"error"_s);
    m_text = label;
}

void AsyncListSection::showEmpty()
{
    auto* label = widgets::makeLabel(&widgets::UiTexts::platformNothingYet, theme::TextStyle::bodyMedium, this);
    label->setObjectName(u"platformListEmpty"_s);
    widgets::setTone(label, widgets::Tone::muted);
    replace(label, u"empty"_s);
    m_text = label;
}

void AsyncListSection::showBody(QWidget* body, bool capped)
{
    if (!capped) {
        // As a child of the section the body is destroyed with it. m_text stays null on this path,
        // so message() is empty.
        body->setParent(this);
        replace(body, u"rows"_s);
        return;
    }
    // replace() takes a single widget, so the notice and the rows share a holder and are later
    // removed together.
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // The number is fixed here and has to agree with the limit at which callers pass `capped`.
    auto* notice = widgets::makeLabel([] { return rowLimitText(20000); }, theme::TextStyle::bodySmall, holder);
    notice->setObjectName(u"platformRowLimit"_s);
    notice->setWordWrap(true);
    widgets::setTone(notice, widgets::Tone::error);
    layout->addWidget(notice);
    body->setParent(holder);
    layout->addWidget(body);
    replace(holder, u"rows"_s);
    m_text = notice;
}

QString AsyncListSection::message() const
{
    // Empty while loading and for rows without the limit notice.
    return m_text ? m_text->text() : QString();
}

QWidget* makeStatusChip(const QString& status, QWidget* parent)
{
    // The colour for a status not named below, such as "unverified".
    theme::ColorRole role = theme::ColorRole::onSurfaceVariant;
    if (status == u"verified" || status == u"approved")
        role = theme::ColorRole::primary;
    else if (status == u"rejected" || status == u"suspended")
        role = theme::ColorRole::error;
    else if (status == u"pending")
        role = theme::ColorRole::tertiary;
    auto* chip = new widgets::StatusBadge(status, role, true, parent);
    chip->setObjectName(u"platformStatusChip"_s);
    return chip;
}

} // namespace quillora::console
