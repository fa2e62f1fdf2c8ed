/*
 * Lays out one scholarship as a card: a tinted header, a row of pills for its terms, then
 * description, deadline and action where there are any. Optional terms that are unset add no
 * widget. The header and the pills work out their colours each time they are painted, so
 * changeEvent can rebuild their style sheets after a palette or style change. A flag held during
 * that work keeps a change event raised by it from starting it again.
 */
#include "features/scholarships/presentation/scholarship_card.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/theme/tones.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_follow.h"
#include "core/widgets/wrap_layout.h"
#include "features/scholarships/presentation/scholarship_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

namespace {

QString cardRgba(const QColor& colour, double alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

// Returns a lookup rather than a colour, so each repaint of a pill asks the theme current at that
// time.
std::function<QColor()> roleColour(theme::ColorRole role)
{
    return [role] { return theme::themeColor(role); };
}

} // namespace

// The colour function must not be empty, since paintColours calls it before the constructor ends.
ScholarshipPill::ScholarshipPill(const QString& text, std::function<QColor()> colour, QWidget* parent)
    : QLabel(text, parent)
    , m_colour(std::move(colour))
{
    setObjectName(u"scholarshipPill"_s);
    paintColours();
}

void ScholarshipPill::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // setStyleSheet makes Qt send this widget a StyleChange while paintColours is still running.
    // Without m_painting that event would call paintColours again, without end.
    if (!m_painting && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        paintColours();
}

void ScholarshipPill::paintColours()
{
    m_painting = true;
    const QColor colour = m_colour();
    // One colour gives all three parts: full strength for the text, 12 % for the fill and 40 % for
    // the border.
    setStyleSheet(
        u"QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; padding: 2px 8px; "
        "font-size: 12px; font-weight: 600; }"_s.arg(colour.name(), cardRgba(colour, 0.12), cardRgba(colour, 0.4)));
    m_painting = false;
}

QColor basisAccent(const QString& basis)
{
    // The theme counts as dark when its background lightness is below 128 on the 0 to 255 scale: a
    // #121212 background has 18 and takes the paler accents, white has 255 and takes the deeper
    // ones.
    const bool dark = theme::currentTheme().colors.background.lightness() < 128;
    if (basis == u"merit")
        return dark ? QColor(0xCE, 0x93, 0xD8) : QColor(0x8E, 0x24, 0xAA);
    if (basis == u"automatic")
        return dark ? QColor(0x4D, 0xB6, 0xAC) : QColor(0x00, 0x79, 0x6B);
    return theme::themeColor(theme::ColorRole::primary);
}

// Builds the card from top to bottom, and the order in which widgets are added is the order shown.
// It keeps its own copy of the scholarship, which later repaints of the header read.
ScholarshipCard::ScholarshipCard(const Scholarship& scholarship, QWidget* action, QWidget* parent)
    : QFrame(parent)
    , m_scholarship(scholarship)
{
    setObjectName(u"scholarshipCard"_s);
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    // No side or top margin here, so the header's tint reaches the card's edges; the rows below
    // bring their own 16 pixel inset.
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);

    m_header = new QWidget(this);
    m_header->setObjectName(u"scholarshipHeader"_s);
    // Lets this plain widget draw the background that paintHeader sets through its style sheet.
    m_header->setAttribute(Qt::WA_StyledBackground);
    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(16, 12, 16, 12);
    auto* titleRow = new QHBoxLayout;
    const QString basis = scholarship.basis;
    titleRow->addWidget(new widgets::IconView(u"school"_s, 22, theme::Icon::Color(basisAccent(basis)), m_header));
    auto* title = widgets::makeLabel(scholarship.title, theme::TextStyle::titleMedium, m_header);
    title->setObjectName(u"scholarshipTitle"_s);
    title->setWordWrap(true);
    widgets::setBold(title);
    titleRow->addWidget(title, 1);
    // Tests whether an amount is set, not its size, so an amount of 0 still gets a pill.
    if (scholarship.amount) {
        auto* amount = new ScholarshipPill(
            wholeAmountText(*scholarship.amount) + u' ' + scholarship.currency, [basis] { return basisAccent(basis); },
            m_header);
        amount->setObjectName(u"scholarshipAmount"_s);
        titleRow->addWidget(amount);
    }
    header->addLayout(titleRow);
    auto* provider = widgets::makeLabel({}, theme::TextStyle::bodySmall, m_header);
    provider->setObjectName(u"scholarshipProvider"_s);
    widgets::setTone(provider, widgets::Tone::muted);
    // The name is copied into the function, so the line can be built again without the
    // constructor's argument.
    widgets::bindText(
        provider, std::function<QString()>([name = scholarship.providerName] { return byProviderText(name); }));
    header->addWidget(provider);
    column->addWidget(m_header);

    auto* pills = new QWidget(this);
    pills->setObjectName(u"scholarshipPills"_s);
    auto* wrap = new widgets::WrapLayout(pills, 6, 6);
    // Basis, audience and reward are present on every card; average and number of awards follow
    // only when set. pillTexts returns them in this order.
    wrap->addWidget(new ScholarshipPill(
        labelOf(basisLabels(), basis), [basis] { return basisAccent(basis); }, pills));
    wrap->addWidget(new ScholarshipPill(
        labelOf(audienceLabels(), scholarship.audience), roleColour(theme::ColorRole::secondary), pills));
    wrap->addWidget(new ScholarshipPill(
        labelOf(rewardLabels(), scholarship.rewardType), roleColour(theme::ColorRole::tertiary), pills));
    if (scholarship.minAverage) {
        auto* pill = new ScholarshipPill({}, roleColour(theme::ColorRole::warning), pills);
        widgets::bindText(pill, std::function<QString()>([value = *scholarship.minAverage] {
            return minAverageText(oneDecimalText(value));
        }));
        wrap->addWidget(pill);
    }
    if (scholarship.slots) {
        auto* pill = new ScholarshipPill({}, roleColour(theme::ColorRole::onSurfaceVariant), pills);
        widgets::bindText(pill,
            std::function<QString()>([slots = *scholarship.slots] { return awardCountText(QString::number(slots)); }));
        wrap->addWidget(pill);
    }
    auto* pillRow = new QHBoxLayout;
    pillRow->setContentsMargins(16, 0, 16, 0);
    pillRow->addWidget(pills);
    column->addLayout(pillRow);

    // Adds a widget as a full-width row, indented to line up with the header's text.
    const auto inset = [column](QWidget* widget) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(widget, 1);
        column->addLayout(row);
    };
    if (scholarship.description && !scholarship.description->isEmpty()) {
        auto* description = widgets::makeLabel(*scholarship.description, theme::TextStyle::bodyMedium, this);
        description->setObjectName(u"scholarshipDescription"_s);
        description->setWordWrap(true);
        inset(description);
    }
    if (scholarship.deadline) {
        auto* line = new QWidget(this);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new widgets::IconView(u"event"_s, 16, theme::ColorRole::onSurfaceVariant, line));
        auto* deadline = widgets::makeLabel({}, theme::TextStyle::bodySmall, line);
        deadline->setObjectName(u"scholarshipDeadline"_s);
        widgets::bindText(
            deadline, std::function<QString()>([date = *scholarship.deadline] { return deadlineOnText(date); }));
        row->addWidget(deadline, 1);
        inset(line);
    }
    // The card becomes the parent of the action and so deletes it with itself. The stretch before
    // it pushes it to the right.
    if (action) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 0);
        row->addStretch(1);
        action->setParent(this);
        row->addWidget(action);
        column->addLayout(row);
    }
    // Must come after m_header is created, as paintHeader uses it without a check.
    paintHeader();
}

QStringList ScholarshipCard::pillTexts() const
{
    QStringList texts;
    // Finds the row by the object name given in the constructor, so both must change together or
    // findChild returns null. The amount pill sits in the header and is not among these texts.
    for (const auto* pill : findChild<QWidget*>(u"scholarshipPills"_s)->findChildren<ScholarshipPill*>())
        texts << pill->text();
    return texts;
}

void ScholarshipCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (!m_painting && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        paintHeader();
}

void ScholarshipCard::paintHeader()
{
    m_painting = true;
    const QColor accent = basisAccent(m_scholarship.basis);
    // The accent fades from 16 % at the left to 4 % at the right, and only the top corners are
    // rounded because the card goes on below. The name selector keeps the tint off the labels
    // inside the header.
    m_header->setStyleSheet(u"#scholarshipHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, "
                            "stop:1 %2); border-top-left-radius: 12px; border-top-right-radius: 12px; }"_s.arg(
                                cardRgba(accent, 0.16), cardRgba(accent, 0.04)));
    m_painting = false;
}

} // namespace quillora::scholarships
