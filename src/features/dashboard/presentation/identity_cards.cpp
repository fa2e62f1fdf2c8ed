/*
 * Builds the cards that tell a member who and where they are: the principal handover, the active
 * school, the notice for no school, and two for students. The handover card is filled once from a
 * JSON object and reports its dismissal through a callback. The school card shows the name, code
 * and roles it is given at once, then follows the school provider for verification, number and
 * domain, which stay hidden until a school arrives. The remaining cards are built by free
 * functions and hold fixed texts.
 */
#include "features/dashboard/presentation/identity_cards.h"

#include "core/state/watch.h"
#include "core/widgets/chip.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"
#include "features/auth/domain/role_names.h"
#include "features/dashboard/presentation/tap_row.h"
#include "features/school/data/school_repository.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

HandoverCard::HandoverCard(const QJsonObject& handover, std::function<void()> dismiss, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"principalHandoverCard"_s);
    setProperty("accentCard", true);
    const widgets::UiTexts& ui = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new widgets::IconView(u"badge"_s, 24, theme::ColorRole::onPrimaryContainer, this));
    auto* title = widgets::makeLabel(&widgets::UiTexts::principalRecordTitle, theme::TextStyle::titleMedium, this);
    widgets::setBold(title);
    title->setWordWrap(true);
    heading->addWidget(title, 1);
    column->addLayout(heading);
    // Reads a field as text whatever its JSON type. A missing or null field gives an empty string,
    // which is what the email check below relies on.
    const auto text = [&](const char* key) { return handover.value(QLatin1String(key)).toVariant().toString(); };
    auto* body
        = widgets::makeLabel(ui.dashboardHandoverBody(text("principal_name")), theme::TextStyle::bodyMedium, this);
    body->setWordWrap(true);
    column->addWidget(body);
    addLine(ui.staffRecordSchoolCode(), text("school_code"));
    addLine(ui.staffRecordCode(), text("principal_staff_code"));
    // The email is optional. The two code lines are added even when their value is empty, so the
    // card counts two lines without an email and three with one.
    if (!text("principal_email").isEmpty())
        addLine(ui.staffRecordEmail(), text("principal_email"));
    auto* done = widgets::makeButton(&widgets::UiTexts::principalRecordDismiss, widgets::ButtonVariant::text, this);
    done->setObjectName(u"principalHandoverDismiss"_s);
    // The card doesn't hide or delete itself on the click; taking it away is left to the callback.
    // It is called without a check, so it must hold a function.
    connect(done, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] { dismiss(); });
    column->addWidget(done, 0, Qt::AlignRight);
}

// Appends one row at the end of the card's column. The constructor must have installed the
// QVBoxLayout first, since the cast below is unchecked, and the order of calls is the order on
// screen.
void HandoverCard::addLine(const QString& label, const QString& value)
{
    auto* row = new QHBoxLayout;
    auto* name = widgets::makeLabel(label, theme::TextStyle::bodyMedium, this);
    // The fixed width makes the values of all rows start at the same x position, however long each
    // label is; a longer label wraps.
    name->setFixedWidth(120);
    name->setWordWrap(true);
    row->addWidget(name, 0, Qt::AlignTop);
    auto* shown = widgets::makeLabel(value, theme::TextStyle::bodyMedium, this);
    widgets::setBold(shown);
    shown->setObjectName(u"handoverCodeValue"_s);
    // The value can be marked and copied with mouse or keyboard, so nobody has to retype a code.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setWordWrap(true);
    row->addWidget(shown, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    ++m_lines;
}

SchoolCard::SchoolCard(
    const QString& schoolId, const QString& name, const QString& code, const QStringList& roles, QWidget* parent)
    : SectionCard(widgets::uiTexts().dashboardActiveSchool(), u"school"_s, parent)
{
    setObjectName(u"activeSchoolCard"_s);
    const widgets::UiTexts& ui = widgets::uiTexts();
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    // One line beside the verification chip; the whole name in its tooltip should a narrow card cut it.
    auto* title = widgets::makeLabel(name, theme::TextStyle::titleLarge, this);
    title->setToolTip(name);
    // Lets the layout squeeze the title below the width of its text. Without it a long name would
    // set the minimum width of the whole card.
    title->setMinimumWidth(1);
    title->setMinimumHeight(QFontMetrics(theme::textFont(theme::TextStyle::titleLarge)).height() + 4);
    titleRow->addWidget(title, 1);
    // A holder for the chip, empty at first. The watch below swaps its content, so the chip keeps
    // its place at the right of the title.
    m_status = new QWidget(this);
    new QHBoxLayout(m_status);
    m_status->layout()->setContentsMargins(0, 0, 0, 0);
    m_status->hide();
    titleRow->addWidget(m_status, 0, Qt::AlignVCenter);
    body()->addLayout(titleRow);
    auto* codeLine = widgets::makeLabel(ui.dashboardSchoolCode(code), theme::TextStyle::bodyMedium, this);
    codeLine->setObjectName(u"activeSchoolCode"_s);
    body()->addWidget(codeLine);
    m_number = widgets::makeLabel(QString(), theme::TextStyle::bodyMedium, this);
    m_number->hide();
    body()->addWidget(m_number);
    m_domain = widgets::makeLabel(QString(), theme::TextStyle::bodyMedium, this);
    m_domain->hide();
    body()->addWidget(m_domain);
    auto* chips = new QWidget(this);
    auto* wrap = new widgets::WrapLayout(chips);
    wrap->setContentsMargins(0, 4, 0, 0);
    for (const QString& role : roles)
        wrap->addWidget(new widgets::Chip({.label = auth::listedRoleText(ui, role)}, chips));
    body()->addWidget(chips);

    // Comes last because the handler writes to the status holder and both labels, which must exist
    // by then. It runs again for later changes, so it must be able to replace what it showed
    // before.
    state::watch(this, school::schoolProvider(schoolId),
        [this](const state::AsyncValue<std::optional<school::SchoolView>>& school) {
            // Two cases end up as nullopt: no value yet, and a value that holds no school. Both
            // hide the three live parts and leave name, code and roles in place.
            const std::optional<school::SchoolView> view = school.hasValue() ? school.value() : std::nullopt;
            // Deleting the layout item doesn't delete the chip it refers to, so the next line
            // removes the widget itself. On the first run takeAt returns null, and deleting null
            // does nothing.
            delete m_status->layout()->takeAt(0);
            qDeleteAll(m_status->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
            m_status->setVisible(view.has_value());
            // Each line shows only if the school has that value, so a school with a number but no
            // domain shows one line.
            m_number->setVisible(view && view->schoolNumber);
            m_domain->setVisible(view && view->domain);
            if (!view)
                return;
            const bool verified = view->isVerified();
            // The label is the status text as stored; isVerified decides only the icon, so any
            // status that doesn't count as verified gets the hourglass.
            auto* chip = new widgets::Chip(
                {.label = view->verificationStatus, .icon = verified ? u"verified"_s : u"hourglass_empty"_s}, m_status);
            chip->setObjectName(u"schoolVerificationChip"_s);
            m_status->layout()->addWidget(chip);
            const widgets::UiTexts& ui = widgets::uiTexts();
            // value_or only keeps the read valid when the value is absent; the label is hidden in
            // that case.
            m_number->setText(ui.dashboardSchoolNumber(view->schoolNumber.value_or(QString())));
            m_domain->setText(ui.dashboardDomain(view->domain.value_or(QString())));
        });
}

SectionCard* makeNoSchoolCard(QWidget* parent)
{
    const widgets::UiTexts& ui = widgets::uiTexts();
    auto* card = new SectionCard(ui.dashboardNoSchoolTitle(), u"info"_s, parent);
    card->setObjectName(u"noSchoolCard"_s);
    auto* body = widgets::makeLabel(&widgets::UiTexts::dashboardNoSchoolBody, theme::TextStyle::bodyMedium, card);
    body->setWordWrap(true);
    card->body()->addWidget(body);
    return card;
}

// Hands the callback on to the TapRow, which runs it on a tap. Callers see a plain QFrame.
QFrame* makeStudentRecordCard(std::function<void()> open, QWidget* parent)
{
    const widgets::UiTexts& ui = widgets::uiTexts();
    auto* card = new TapRow(u"school"_s, ui.navMyRecord(), ui.dashboardMyRecordSubtitle(), std::move(open), parent);
    card->setObjectName(u"studentRecordCard"_s);
    return card;
}

// Shows a fixed help text in the muted tone; it watches no provider, so it doesn't change with the
// student's choices.
SectionCard* makeMySubjectsCard(QWidget* parent)
{
    const widgets::UiTexts& ui = widgets::uiTexts();
    auto* card = new SectionCard(ui.subjectChoiceExtra(), u"library_books"_s, parent);
    card->setObjectName(u"mySubjectsCard"_s);
    auto* body = widgets::makeLabel(&widgets::UiTexts::subjectChoiceNotChosenHelp, theme::TextStyle::bodyMedium, card);
    body->setWordWrap(true);
    widgets::setTone(body, widgets::Tone::muted);
    card->body()->addWidget(body);
    return card;
}

} // namespace quillora::dashboard
