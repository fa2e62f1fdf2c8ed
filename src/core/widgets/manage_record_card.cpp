/*
 * Builds a card with a title and one row per record action, each row pairing a description with a
 * button. The card stacks the rows and paints its own outlined background, while each ActionRow
 * chooses its layout from its own width and that of its window. That choice is made on
 * construction and checked again on each resize and show.
 */
#include "core/widgets/manage_record_card.h"

#include "core/adaptive/screen_shape.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;
using quillora::theme::TextStyle;

namespace quillora::widgets {
namespace {

// Compared with the width of the row itself, which is less than the window's by at least the
// card's margins.
constexpr int sideBySideWidth = 520;

// One action: side by side on a wide row of a wide window, stacked otherwise.
class ActionRow final : public QWidget {
public:
    explicit ActionRow(const ManageRecordAction& action, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(u"manageRecordAction"_s);
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_description = makeLabel(action.description, TextStyle::bodySmall, this);
        m_description->setObjectName(u"manageRecordDescription"_s);
        m_description->setWordWrap(true);
        setTone(m_description, Tone::muted);
        m_button = makeButton(action.label, ButtonVariant::outlined, this);
        m_button->setObjectName(u"manageRecordButton"_s);
        m_button->setIcon(
            theme::Icon::icon(action.icon, action.destructive ? ColorRole::error : ColorRole::onSecondaryContainer));
        m_button->setIconSize({18, 18});
        m_button->setProperty("recordAction", action.destructive ? u"destructive"_s : u"tonal"_s);
        if (action.destructive) {
            const QString error = theme::themeColor(ColorRole::error).name();
            m_button->setStyleSheet(u"QPushButton { color: %1; border-color: %1; }"_s.arg(error));
        } else {
            m_button->setStyleSheet(u"QPushButton { background-color: %1; color: %2; border: none; }"_s.arg(
                theme::themeColor(ColorRole::secondaryContainer).name(),
                theme::themeColor(ColorRole::onSecondaryContainer).name()));
        }
        // The row is the context object, so the connection ends when the row is deleted.
        connect(m_button, &QPushButton::clicked, this, action.onPressed);
        // The stretch gives spare width to the description and leaves the button at its preferred
        // width when side by side.
        m_layout->addWidget(m_description, 1);
        m_layout->addWidget(m_button);
        arrange();
    }

    bool sideBySide() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
    // Before it is shown, a row may not yet be in its final window, so the width read from
    // window() can be out of date.
    void showEvent(QShowEvent*) override { arrange(); }

private:
    void arrange()
    {
        const bool compact = adaptive::isNarrowWidth(window()->width());
        // Both conditions must hold: in a window that is not narrow, a row of 540 goes side by
        // side and one of 500 is stacked.
        const bool side = !compact && width() >= sideBySideWidth;
        // The layout is created as LeftToRight, so without m_arranged a first side-by-side pass
        // would return here and leave spacing, alignment and size policy unset. Later passes stop
        // here unless the direction changes.
        if (side == sideBySide() && m_arranged)
            return;
        m_arranged = true;
        m_layout->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(side ? 16 : 8);
        // Stacked, the empty alignment lets the button fill the row, together with the Expanding
        // policy below; an alignment flag would hold it at its preferred width.
        m_layout->setAlignment(m_button, side ? Qt::AlignVCenter : Qt::Alignment());
        m_button->setSizePolicy(side ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QBoxLayout* m_layout;
    QLabel* m_description;
    QPushButton* m_button;
    bool m_arranged = false;
};

} // namespace

ManageRecordCard::ManageRecordCard(QList<ManageRecordAction> actions, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"manageRecordCard"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto* title = makeLabel(&widgets::UiTexts::recordManageTitle, TextStyle::titleMedium, this);
    title->setObjectName(u"manageRecordTitle"_s);
    column->addWidget(title);
    // Rows appear in the order of the list; an empty list leaves the title alone.
    for (const ManageRecordAction& action : actions)
        column->addWidget(new ActionRow(action, this));
}

void ManageRecordCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = theme::themeColor(ColorRole::error);
    outline.setAlphaF(0.4f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(theme::themeColor(ColorRole::surface));
    // The one-pixel pen is centred on the path, so the half-pixel inset keeps the straight edges
    // on whole pixels and within the widget: at width 300 the path runs from 0.5 to 299.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

} // namespace quillora::widgets
