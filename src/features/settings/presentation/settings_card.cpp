/*
 * Builds the common card frame: one column with the header row first and the body below it. Body
 * and trailing button are made by the derived cards and reparented here, which hands over their
 * ownership.
 */
#include "features/settings/presentation/settings_card.h"

#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::settings {

SettingsCard::SettingsCard(const widgets::ShownText& title, const QString& icon, QWidget* parent)
    : QFrame(parent)
    , m_column(new QVBoxLayout(this))
{
    setProperty("card", true);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new widgets::IconView(icon, 20, theme::ColorRole::primary, this));
    m_title = widgets::makeLabel(title, theme::TextStyle::titleMedium, this);
    m_title->setObjectName(u"settingsCardTitle"_s);
    m_title->setWordWrap(true);
    header->addWidget(m_title, 1);
    m_column->addLayout(header);
}

// Appends to the column without removing anything, so a second call would leave both bodies
// showing.
void SettingsCard::setBody(QWidget* body)
{
    m_body = body;
    body->setParent(this);
    m_column->addWidget(body);
}

void SettingsCard::setTrailing(QAbstractButton* button)
{
    m_trailing = button;
    button->setParent(this);
    // Relies on the constructor adding the header first: it stays item 0, so the button can be set
    // before or after the body.
    static_cast<QHBoxLayout*>(m_column->itemAt(0)->layout())->addWidget(button);
}

void SettingsCard::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString SettingsCard::title() const
{
    return m_title->text();
}

} // namespace quillora::settings
