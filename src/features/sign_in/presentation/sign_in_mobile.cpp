/*
 * Builds the compact sign-in layout and rearranges it as the window height changes. The
 * constructor creates the widgets once; after that arrange() moves the actions bar between the
 * page column and the scrolling column, and the fields stay where they are. SignInScreen owns the
 * values: it calls validate() before a sign-in and refresh() after a change of state, and the
 * widgets read everything from it. Resizes and focus changes both end in updateHeader(), which
 * decides whether the brand header gives up its height.
 */
#include "features/sign_in/presentation/sign_in_mobile.h"

#include "core/widgets/adaptive_form.h"
#include "core/widgets/brand_header.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/kit.h"
#include "core/widgets/motion.h"
#include "features/sign_in/presentation/form_text_field.h"
#include "features/sign_in/presentation/remember_box.h"
#include "features/sign_in/presentation/screen_controls.h"
#include "features/sign_in/presentation/sign_in_kit.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::sign_in {

namespace {

// How far the form card reaches up over the brand header's lower edge.
constexpr int cardOverlap = 26;
// Around the scrolling column.
constexpr int columnMargin = 16;

// A column whose second item reaches up over the first by the given number of pixels.
class PinnedColumn : public QVBoxLayout {
public:
    // The overlap is a function, asked anew at each layout pass, so the column follows m_pinned
    // without keeping a copy of it.
    PinnedColumn(QWidget* parent, std::function<int()> overlap)
        : QVBoxLayout(parent)
        , m_overlap(std::move(overlap))
    {
    }

    void setGeometry(const QRect& rect) override
    {
        // The base class stacks the items first; only then is there a geometry to stretch. With a
        // header from 0 to 200 and an overlap of 26, the second item's top moves from 200 to 174
        // while its bottom stays, so it gains 26 pixels of height.
        QVBoxLayout::setGeometry(rect);
        const int overlap = m_overlap();
        if (overlap > 0 && count() > 1)
            itemAt(1)->setGeometry(itemAt(1)->geometry().adjusted(0, -overlap, 0, 0));
    }

private:
    std::function<int()> m_overlap;
};

// Wraps the child in an Entrance, and it is this wrapper that belongs in the layout. The callers
// stagger the delays from the top down: 0 ms for the logo, 90 for the heading, 150 for the
// subtitle and 210 for the card.
QWidget* entering(QWidget* child, std::chrono::milliseconds delay, double startScale = 1, double rise = 14)
{
    return new widgets::Entrance(child, {.delay = delay, .duration = 520ms, .rise = rise, .startScale = startScale});
}

void setLabelText(QWidget* field, const QString& name, const QString& text)
{
    // The label is found by its object name inside the field; if none matches, the text is dropped
    // silently.
    if (auto* label = field->findChild<QLabel*>(name))
        label->setText(text);
}

} // namespace

SignInMobile::SignInMobile(SignInScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_form(new widgets::AdaptiveForm(this))
    , m_page(nullptr)
    , m_header(nullptr)
    , m_scroll(new QScrollArea)
    , m_scrollColumn(nullptr)
    , m_scrollControls(new ScreenControls(false, std::nullopt))
    , m_card(new QFrame)
    , m_identifier(nullptr)
    , m_actions(new QWidget)
    , m_shown {.heading = widgets::makeLabel({}, theme::TextStyle::headlineMedium),
          .subtitle = widgets::makeLabel({}, theme::TextStyle::bodyLarge),
          .password = new FormTextField(u"password_field"_s, u"lock"_s,
              [this](const QString& text) { return SignInScreen::passwordError(text, m_screen.texts()); }),
          .remember = new RememberBox(screen),
          .error = new ErrorBox(u"sign_in_error"_s, true),
          .submit = new BusyButton(u"sign_in_button"_s, 54),
          .createAccount = widgets::makeButton({}, widgets::ButtonVariant::text),
          .reset = widgets::makeButton({}, widgets::ButtonVariant::text)}
{
    setObjectName(u"sign_in_mobile"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Keeps the layout from imposing its content's minimum size on this widget. Together with the
    // zero minimumSizeHint() this lets the window become low enough for the scrolling arrangement.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->addWidget(m_form);
    m_form->setOnSubmit([this] { m_screen.submit(); });

    auto* content = new QWidget;
    m_page = new PinnedColumn(content, [this] { return m_pinned ? cardOverlap : 0; });
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);

    // The brand header.
    auto* headerText = new QWidget;
    auto* textColumn = new QVBoxLayout(headerText);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(6);
    // The stretch comes first, so spare header height goes above the logo and the texts sit at the
    // bottom.
    textColumn->addStretch(1);
    textColumn->addWidget(entering(new widgets::BrandLogo(34, true, QColor(Qt::white)), 0ms, 0.9, 0), 0, Qt::AlignLeft);
    QFont headingFont = m_shown.heading->font();
    headingFont.setWeight(QFont::ExtraBold);
    m_shown.heading->setFont(headingFont);
    m_shown.heading->setStyleSheet(u"color: white;"_s);
    m_shown.subtitle->setStyleSheet(u"color: rgba(255, 255, 255, 0.82);"_s);
    m_shown.subtitle->setWordWrap(true);
    textColumn->addWidget(entering(m_shown.heading, 90ms));
    textColumn->addWidget(entering(m_shown.subtitle, 150ms));
    m_header = new widgets::BrandHeader(headerText);
    m_header->setObjectName(u"sign_in_brand_header"_s);
    ScreenControls::wire(m_header, m_header->languageMenu(), m_header->themeToggle());
    m_page->addWidget(m_header);

    // The form card.
    m_card->setObjectName(u"sign_in_form_card"_s);
    static_cast<QFrame*>(m_card)->setProperty("card", true);
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(20, 20, 20, 16);
    cardColumn->setSpacing(14);
    cardColumn->addWidget(m_shown.error);
    // The label and help text given here are replaced on each refresh(), while the validator asks
    // for the texts when it runs, so its message follows a change of language too.
    m_identifier = new widgets::AdaptiveTextField(
        {.label = m_screen.texts().signInIdentifierLabel(),
            .helpText = m_screen.texts().signInIdentifierHelper(),
            .validator = [this](const QString& text) { return SignInScreen::identifierError(text, m_screen.texts()); },
            .keyboard = widgets::AdaptiveTextField::KeyboardType::email,
            .autofillHints = {u"username"_s},
            .prefixIcon = u"person"_s},
        m_card);
    m_identifier->setObjectName(u"email_field"_s);
    // m_shown was initialised without the identifier because its field is created only here. It
    // has to be set before bind() is called below.
    m_shown.identifier = m_identifier->lineEdit();
    cardColumn->addWidget(m_identifier);
    cardColumn->addWidget(m_shown.password);
    cardColumn->addWidget(m_shown.remember);

    // The scrolling area that holds the card.
    auto* scrollContent = new QWidget;
    scrollContent->setObjectName(u"scrollContent"_s);
    m_scrollColumn = new QVBoxLayout(scrollContent);
    m_scrollColumn->setContentsMargins(columnMargin, columnMargin, columnMargin, columnMargin);
    m_scrollColumn->setSpacing(12);
    m_scrollColumn->addWidget(m_scrollControls, 0, Qt::AlignRight);
    m_scrollColumn->addWidget(entering(m_card, 210ms));
    // Takes up the spare height below the card. arrange() counts on this stretch being the last
    // item.
    m_scrollColumn->addStretch(1);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(scrollContent);
    m_page->addWidget(m_scroll, 1);
    m_scroll->raise(); // the card lies over the header's lower edge

    // The actions bar.
    m_actions->setObjectName(u"appSurface"_s);
    m_actions->setAttribute(Qt::WA_StyledBackground);
    auto* actions = new QVBoxLayout(m_actions);
    // Narrow side margins: the French reset-code link is one line of nearly 400 px.
    actions->setContentsMargins(8, 12, 8, 12);
    actions->setSpacing(4);
    actions->addWidget(m_shown.submit);
    m_shown.createAccount->setObjectName(u"create_account_link"_s);
    m_shown.reset->setObjectName(u"reset_code_link"_s);
    actions->addWidget(m_shown.createAccount, 0, Qt::AlignHCenter);
    actions->addWidget(m_shown.reset, 0, Qt::AlignHCenter);
    m_page->addWidget(m_actions);
    m_form->setContent(content);

    m_shown.bind(m_screen);
    // No on-screen keyboard on a desktop: while the user types in a window too short for the expanded header,
    // the card and the actions together, the header collapses to make room.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateHeader(); });
    // resizeEvent() calls arrange() only when the arrangement changes, so the first one, matching
    // m_pinned's initial value, is made here.
    arrange(true);
    refresh();
}

bool SignInMobile::validate()
{
    // Both validators run before the results are combined. Joined directly with &&, an empty
    // identifier would keep the password field from being checked in the same attempt.
    const bool identifier = m_identifier->validate();
    const bool password = m_shown.password->validate();
    return identifier && password;
}

void SignInMobile::refresh()
{
    const l10n::AppLocalizations& texts = m_screen.texts();
    const bool busy = m_screen.busy();
    setLabelText(m_identifier, u"fieldLabel"_s, texts.signInIdentifierLabel());
    setLabelText(m_identifier, u"fieldHelp"_s, texts.signInIdentifierHelper());
    m_shown.show(m_screen);
    // Disabling the field that has the focus makes Qt move or clear the focus, which comes back
    // through focusChanged and may expand the header again.
    m_identifier->lineEdit()->setEnabled(!busy);
    m_shown.password->lineEdit()->setEnabled(!busy);
    m_shown.createAccount->setEnabled(!busy);
}

void SignInMobile::arrange(bool pinned)
{
    // Set before anything else, since both the column's overlap function and updateHeader() read
    // it.
    m_pinned = pinned;
    m_header->setVisible(pinned);
    m_scrollControls->setVisible(!pinned);
    // Pinned, the card starts right at the top of its area, which reaches up over the header's lower edge.
    m_scrollColumn->setContentsMargins(columnMargin, pinned ? 0 : columnMargin, columnMargin, columnMargin);
    if (pinned) {
        // Removing a widget the layout does not hold does nothing, so the first call from the
        // constructor is harmless. The bar itself is moved, not rebuilt, so its buttons keep their
        // state and connections.
        m_scrollColumn->removeWidget(m_actions);
        m_page->addWidget(m_actions);
    } else {
        m_page->removeWidget(m_actions);
        // Inserted just before the closing stretch: with the controls, the card and the stretch
        // the count is 3, so the bar takes index 2 and the stretch moves to 3.
        m_scrollColumn->insertWidget(m_scrollColumn->count() - 1, m_actions);
    }
    // The column cannot see that the result of its overlap function has changed, so it has to be
    // told to lay out again.
    m_page->invalidate();
    updateHeader();
}

bool SignInMobile::typing() const
{
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == m_identifier->lineEdit() || focused == m_shown.password->lineEdit());
}

bool SignInMobile::crowded() const
{
    const auto heightOf = [](const QWidget* widget, int width) {
        // Wrapped text grows taller as it gets narrower, so the height for the real width is
        // preferred to the size hint.
        return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    };
    const QMargins margins = m_scrollColumn->contentsMargins();
    // Measured with the expanded header even while it is collapsed; otherwise collapsing would
    // make the room that expands it again. With a header of 220, a card of 330, a bottom margin of
    // 16 and actions of 150, the need is 220 - 26 + 0 + 330 + 16 + 150 = 690, so a height of 680
    // is crowded and 700 is not.
    const int needed = widgets::BrandHeader::heightFor(window()->height(), false) - cardOverlap + margins.top()
        + heightOf(m_card, width() - margins.left() - margins.right()) + margins.bottom()
        + heightOf(m_actions, width());
    return needed > height();
}

void SignInMobile::updateHeader()
{
    m_header->setCollapsed(m_pinned && typing() && crowded());
}

void SignInMobile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The limit itself counts as pinned: 400 pixels pin the bar, 399 scroll. Both branches below
    // end in updateHeader(), as arrange() calls it itself.
    const bool pinned = event->size().height() >= pinnedFromHeight;
    if (pinned != m_pinned)
        arrange(pinned);
    else
        updateHeader();
}

} // namespace quillora::sign_in
