/*
 * Builds the scrolling frame that the narrow and the wide form of the bin share. setProps throws
 * the old content away and makes a new scroll area with the intro, then either the empty notice or
 * whatever the subclass adds in build. The subclass calls makeTexts and makeRestoreButton for its
 * entries, and the buttons made there collect in m_buttons.
 */
#include "features/recycle_bin/presentation/bin_layout.h"

#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::recycle_bin {

BinLayout::BinLayout(QWidget* parent)
    : QWidget(parent)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
}

void BinLayout::setProps(BinLayoutProps props)
{
    // The old buttons go away with the old content, so the list is emptied before build fills it
    // again.
    m_buttons.clear();
    // Deletion is deferred, so a signal handler of a widget inside the old content can finish
    // before that widget is destroyed.
    if (m_content)
        m_content->deleteLater();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = scroll;
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(makeIntro(body));
    if (props.entries.isEmpty()) {
        column->addStretch(1);
        QLabel* empty = widgets::makeLabel(&widgets::UiTexts::binEmpty, theme::TextStyle::bodyLarge, body);
        empty->setObjectName(u"binEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        column->addStretch(1);
    } else {
        build(column, props);
        column->addStretch(1);
    }
    // The body gets its layout and children before this call, since a scroll area does not show a
    // widget whose layout is added later. The scroll area then owns the body.
    scroll->setWidget(body);
    m_outer->addWidget(scroll);
}

QLabel* BinLayout::makeIntro(QWidget* parent) const
{
    QLabel* intro = widgets::makeLabel(&widgets::UiTexts::binIntro, theme::TextStyle::bodyMedium, parent);
    intro->setObjectName(u"binIntro"_s);
    intro->setWordWrap(true);
    widgets::setTone(intro, widgets::Tone::muted);
    return intro;
}

// The returned layout has no parent yet; the caller must add it to a layout of its own, while the
// labels already belong to `parent`.
QVBoxLayout* BinLayout::makeTexts(const BinEntry& entry, QWidget* parent) const
{
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = widgets::makeLabel(entry.title, theme::TextStyle::titleSmall, parent);
    title->setObjectName(u"binEntryTitle"_s);
    title->setWordWrap(true);
    texts->addWidget(title);
    QLabel* subtitle = widgets::makeLabel(entry.subtitle, theme::TextStyle::bodySmall, parent);
    subtitle->setObjectName(u"binEntrySubtitle"_s);
    widgets::setTone(subtitle, widgets::Tone::muted);
    texts->addWidget(subtitle);
    // A single detail would mostly repeat the title, so the line appears from two tables on.
    if (entry.details.size() >= 2) {
        QLabel* details = widgets::makeLabel(entry.details.join(u" · "_s), theme::TextStyle::bodySmall, parent);
        details->setObjectName(u"binEntryDetails"_s);
        details->setWordWrap(true);
        texts->addWidget(details);
    }
    return texts;
}

QPushButton* BinLayout::makeRestoreButton(const BinEntry& entry, const BinLayoutProps& props, QWidget* parent)
{
    QPushButton* button = widgets::makeButton(&widgets::UiTexts::binRestore, widgets::ButtonVariant::outlined, parent);
    button->setObjectName(u"binRestore"_s);
    button->setIcon(theme::Icon::icon(u"restore_from_trash"_s));
    // The click handler keeps its own copies of the action and the entry, because the props are
    // gone once setProps returns.
    const auto restore = props.restore;
    connect(button, &QPushButton::clicked, this, [restore, entry] {
        if (restore)
            restore(entry);
    });
    m_buttons.append(button);
    return button;
}

} // namespace quillora::recycle_bin
