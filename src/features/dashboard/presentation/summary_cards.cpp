/*
 * Builds the dashboard cards whose content comes from providers: a guardian's children, three
 * counts with buttons, and the organisation's record. Each card sets up its fixed parts first and
 * then watches its provider; the handler either rewrites one label or clears a holder widget and
 * fills it again. The children and organisation cards tell loading, error, empty and filled states
 * apart, while the count cards fold the first three into zero. Taps and clicks leave through the
 * callbacks passed in, and the button rows rearrange themselves with the window width.
 */
#include "features/dashboard/presentation/summary_cards.h"

#include "core/state/watch.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/dashboard/domain/summary_values.h"
#include "features/dashboard/presentation/dashboard_providers.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

namespace {

// A range of 0 to 0 puts QProgressBar in its busy state, which shows activity without a known end.
QProgressBar* thinProgress(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    return bar;
}

QLabel* wrapped(const QString& text, theme::TextStyle style, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, style, parent);
    label->setWordWrap(true);
    return label;
}

// A child's row: avatar, name, class and status, what is owed; a tap opens the child.
class ChildRow : public QFrame {
public:
    ChildRow(const ChildView& child, std::function<void()> open, QWidget* parent)
        : QFrame(parent)
        , m_open(std::move(open))
    {
        setObjectName(u"childRow"_s);
        setCursor(Qt::PointingHandCursor);
        const widgets::UiTexts& ui = widgets::uiTexts();
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(12);
        auto* avatar = new QFrame(this);
        avatar->setObjectName(u"iconBadge"_s);
        avatar->setFixedSize(40, 40);
        auto* avatarLayout = new QHBoxLayout(avatar);
        avatarLayout->setContentsMargins(0, 0, 0, 0);
        avatarLayout->addWidget(
            new widgets::IconView(u"person"_s, 22, theme::ColorRole::primary, avatar), 0, Qt::AlignCenter);
        row->addWidget(avatar);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(wrapped(child.name, theme::TextStyle::titleSmall, this));
        // Class and status share one line, for example "Form 2  ·  active".
        auto* line = wrapped(child.className + u"  ·  "_s + child.status, theme::TextStyle::bodySmall, this);
        widgets::setTone(line, widgets::Tone::muted);
        column->addWidget(line);
        row->addLayout(column, 1);
        // Absent when nothing is owed. The same optional picks both text and tone below, so an
        // amount goes with the error tone and the cleared text with the primary one.
        const std::optional<qint64> owed = owedWhole(child.balance);
        auto* balance = widgets::makeLabel(
            owed ? ui.financeOwes(*owed) : ui.dashboardFeesCleared(), theme::TextStyle::labelLarge, this);
        balance->setObjectName(u"childBalance"_s);
        widgets::setTone(balance, owed ? widgets::Tone::error : widgets::Tone::primary);
        row->addWidget(balance);
        row->addWidget(new widgets::IconView(u"chevron_right"_s, 20, theme::ColorRole::onSurfaceVariant, this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget where the press began, even if the pointer has left
        // it. The rect check therefore lets a user cancel by dragging off the row before letting
        // go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_open;
};

// Buttons that stand side by side on wide windows and stack, each as wide as the card, on narrow ones.
class ButtonRow : public QWidget {
public:
    explicit ButtonRow(QWidget* parent)
        : QWidget(parent)
        , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_layout->setContentsMargins(0, 4, 0, 0);
        m_layout->setSpacing(8);
    }
    // Appends a button after those already there. A non-null tonal overrides the "variant"
    // property that goes with the button, and onClick must hold a function because the click calls
    // it unchecked.
    void add(const QString& text, const QString& icon, widgets::ButtonVariant variant, const char* tonal,
        std::function<void()> onClick)
    {
        auto* button = widgets::makeButton(text, variant, this);
        if (tonal)
            button->setProperty("variant", QString::fromLatin1(tonal));
        widgets::setButtonIcon(button, icon);
        connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
        m_buttons.append(button);
        // Lays out again after each button so that the stretch stays behind the last one. The
        // width seen here may change once the card is placed in its window; resizeEvent then
        // corrects the direction.
        arrange(SectionCard::narrow(this));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Rebuilds only when the 600 limit has been crossed. As the two values differ here, the
        // negation of the old one is the new one.
        if (SectionCard::narrow(this) != m_narrow)
            arrange(!m_narrow);
    }

private:
    // Empties the layout and fills it from m_buttons, which keeps the order in which the buttons
    // were added. It also records the mode, which resizeEvent compares against.
    void arrange(bool narrow)
    {
        m_narrow = narrow;
        // Deletes the layout items, among them the old stretch, but not the buttons: those belong
        // to this widget and are put back below.
        while (m_layout->count())
            delete m_layout->takeAt(0);
        m_layout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        for (QPushButton* button : m_buttons)
            m_layout->addWidget(button);
        // Takes up the spare width on the right so that the buttons keep their natural size. When
        // stacked there is no stretch beside them and they fill the width.
        if (!narrow)
            m_layout->addStretch(1);
        // The height needed differs between a row and a stack, so the parent layout has to ask for
        // the size again.
        updateGeometry();
    }

    QBoxLayout* m_layout;
    QList<QPushButton*> m_buttons;
    bool m_narrow = false;
};

} // namespace

ChildrenCard::ChildrenCard(const QString& authUserId, OpenChild openChild, QWidget* parent)
    : SectionCard(widgets::uiTexts().navMyChildren(), u"family_restroom"_s, parent)
    , m_openChild(std::move(openChild))
    , m_rows(new QWidget(this))
{
    setObjectName(u"childrenCard"_s);
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    body()->addWidget(m_rows);
    // Each change rebuilds the whole list. The layout pointer stays valid meanwhile, because
    // m_rows owns the layout and only child widgets are deleted.
    state::watch(this, childrenProvider(authUserId), [this, rows](const state::AsyncValue<QList<ChildView>>& list) {
        qDeleteAll(m_rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        // The bar is for the first load only. A reload that still has its earlier value goes on to
        // show those rows, so the list doesn't flicker.
        if (list.isLoading() && !list.hasValue()) {
            rows->addWidget(thinProgress(m_rows));
            return;
        }
        // Checked before the value is read, so an error replaces the rows even if an older list is
        // still held.
        if (list.hasError()) {
            rows->addWidget(wrapped(list.errorMessage(), theme::TextStyle::bodyMedium, m_rows));
            return;
        }
        if (list.value().isEmpty()) {
            auto* none = wrapped(widgets::uiTexts().dashboardNoChildrenLinked(), theme::TextStyle::bodyMedium, m_rows);
            none->setObjectName(u"noChildrenText"_s);
            rows->addWidget(none);
            return;
        }
        // The child is captured by copy because the click comes long after this list has gone. The
        // handler reaches m_openChild through the card, which outlives its rows.
        for (const ChildView& child : list.value())
            rows->addWidget(new ChildRow(
                child, [this, child] { m_openChild(child.id, child.name); }, m_rows));
    });
}

// Starts with an empty text in the body. The label's object name matters: the functions below find
// it by that name, as m_text is protected.
CountCard::CountCard(const QString& title, const QString& icon, QWidget* parent)
    : SectionCard(title, icon, parent)
    , m_text(wrapped(QString(), theme::TextStyle::bodyMedium, this))
{
    m_text->setObjectName(u"countCardText"_s);
    body()->addWidget(m_text);
}

QString CountCard::text() const
{
    return m_text->text();
}

namespace {

// Turns every state without a usable number into 0: still loading, failed, or failed with an older
// value at hand. The cards then show their text for none rather than an error.
int countOf(const state::AsyncValue<int>& value)
{
    return value.hasValue() && !value.hasError() ? value.value() : 0;
}

} // namespace

SectionCard* makeScholarshipsCard(const Navigate& navigate, QWidget* parent)
{
    const widgets::UiTexts& ui = widgets::uiTexts();
    auto* card = new CountCard(ui.navScholarships(), u"workspace_premium"_s, parent);
    card->setObjectName(u"scholarshipsCard"_s);
    // The label was added by the CountCard constructor, so the buttons come to stand below it.
    auto* buttons = new ButtonRow(card);
    // The callback is copied into the click handler, since the reference passed to this function
    // may be gone by the time of the click.
    buttons->add(ui.dashboardBrowseScholarships(), u"arrow_forward"_s, widgets::ButtonVariant::filled, "tonal",
        [navigate] { navigate(home::AppSection::scholarships); });
    card->body()->addWidget(buttons);
    auto* text = card->findChild<QLabel*>(u"countCardText"_s);
    // The card is the owner given to the watch and also the parent of the label that the handler
    // writes to.
    state::watch(card, openScholarshipsProvider, [text](const state::AsyncValue<int>& value) {
        const int n = countOf(value);
        const widgets::UiTexts& ui = widgets::uiTexts();
        text->setText(n == 0 ? ui.dashboardNoOpenScholarships() : ui.dashboardOpenScholarshipsAvailable(n));
    });
    return card;
}

SectionCard* makeDisciplineCard(const std::optional<QString>& schoolId, const Navigate& navigate, QWidget* parent)
{
    const widgets::UiTexts& ui = widgets::uiTexts();
    auto* card = new CountCard(ui.navDiscipline(), u"gavel"_s, parent);
    card->setObjectName(u"disciplineCard"_s);
    auto* buttons = new ButtonRow(card);
    buttons->add(ui.navAttendance(), u"checklist"_s, widgets::ButtonVariant::filled, "tonal",
        [navigate] { navigate(home::AppSection::attendance); });
    buttons->add(ui.navDiscipline(), u"gavel"_s, widgets::ButtonVariant::outlined, nullptr,
        [navigate] { navigate(home::AppSection::discipline); });
    card->body()->addWidget(buttons);
    auto* text = card->findChild<QLabel*>(u"countCardText"_s);
    // Shared by the start text and the watch, so both word a count the same way: 0 gives the text
    // for none, 3 the one for cases awaiting action.
    const auto show = [text](int n) {
        const widgets::UiTexts& ui = widgets::uiTexts();
        text->setText(n == 0 ? ui.dashboardNoOpenDisciplinaryCases() : ui.dashboardCasesAwaitingAction(n));
    };
    // Needed for the case without a school, where no watch is set up and the label would stay
    // blank. With a school it stands until the watch reports.
    show(0);
    if (schoolId)
        state::watch(card, reportedCasesProvider(*schoolId),
            [show](const state::AsyncValue<int>& value) { show(countOf(value)); });
    return card;
}

SectionCard* makeGuidanceCard(const Navigate& navigate, QWidget* parent)
{
    const widgets::UiTexts& ui = widgets::uiTexts();
    auto* card = new CountCard(ui.navGuidance(), u"psychology"_s, parent);
    card->setObjectName(u"guidanceCard"_s);
    auto* buttons = new ButtonRow(card);
    buttons->add(ui.dashboardOpenGuidance(), u"arrow_forward"_s, widgets::ButtonVariant::filled, "tonal",
        [navigate] { navigate(home::AppSection::guidance); });
    card->body()->addWidget(buttons);
    auto* text = card->findChild<QLabel*>(u"countCardText"_s);
    // Counts the classes assigned for guidance; 0 selects the text that none is assigned.
    state::watch(card, guidedClassesProvider, [text](const state::AsyncValue<int>& value) {
        const int n = countOf(value);
        const widgets::UiTexts& ui = widgets::uiTexts();
        text->setText(n == 0 ? ui.dashboardNoClassesAssigned() : ui.dashboardGuidedClassesCount(n));
    });
    return card;
}

SectionCard* makeOrganisationCard(QWidget* parent)
{
    const widgets::UiTexts& ui = widgets::uiTexts();
    auto* card = new SectionCard(ui.dashboardOrgAccount(), u"business"_s, parent);
    card->setObjectName(u"organisationCard"_s);
    // A holder of its own lets the handler clear the details without touching the card's heading.
    auto* details = new QWidget(card);
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    card->body()->addWidget(details);
    state::watch(
        card, myOrganisationProvider, [details, column](const state::AsyncValue<std::optional<QJsonObject>>& value) {
            qDeleteAll(details->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
            const widgets::UiTexts& ui = widgets::uiTexts();
            // As in the children's card, an earlier value stays on screen during a reload and an
            // error takes precedence over it.
            if (value.isLoading() && !value.hasValue()) {
                column->addWidget(thinProgress(details));
                return;
            }
            if (value.hasError()) {
                column->addWidget(wrapped(value.errorMessage(), theme::TextStyle::bodyMedium, details));
                return;
            }
            // The request succeeded but there is no record yet, which is a state of its own and
            // not an error.
            if (!value.value()) {
                column->addWidget(wrapped(ui.dashboardOrgProfileSettingUp(), theme::TextStyle::bodyMedium, details));
                return;
            }
            const QJsonObject& org = *value.value();
            // Missing and JSON null both count as absent; an empty string counts as present. Other
            // types are turned into text, so a number 42 reads "42".
            const auto field = [&](const char* key) -> std::optional<QString> {
                const QJsonValue found = org.value(QLatin1String(key));
                if (found.isUndefined() || found.isNull())
                    return std::nullopt;
                return found.toVariant().toString();
            };
            column->addWidget(wrapped(field("name").value_or(QString()), theme::TextStyle::titleMedium, details));
            // The code is added after the type only if there is one: a label "School" with code
            // "A1" gives "School  ·  A1", without a code just "School".
            QString type = orgTypeLabel(field("type").value_or(QString()));
            if (const auto code = field("org_code"))
                type += u"  ·  "_s + *code;
            auto* typeLine = wrapped(type, theme::TextStyle::bodyMedium, details);
            widgets::setTone(typeLine, widgets::Tone::muted);
            column->addWidget(typeLine);
            // The status drives everything below: colour, icon, wording and which of the two extra
            // notes appear. An absent status is passed on as such, and orgStatusOf decides what it
            // means.
            const OrgStatus status = orgStatusOf(field("status"));
            const QColor color(orgStatusColor(status));
            auto* statusRow = new QWidget(details);
            statusRow->setObjectName(u"orgStatusRow"_s);
            auto* row = new QHBoxLayout(statusRow);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            // Anything that is neither approved nor rejected takes the hourglass, and the text
            // below follows the same split, so icon and words agree.
            const QString mark = status == OrgStatus::approved ? u"verified"_s
                : status == OrgStatus::rejected                ? u"cancel"_s
                                                               : u"hourglass_empty"_s;
            row->addWidget(new widgets::IconView(mark, 18, color, statusRow));
            auto* statusText = widgets::makeLabel(status == OrgStatus::approved ? ui.dashboardOrgApproved()
                    : status == OrgStatus::rejected                             ? ui.dashboardOrgNotApproved()
                                                                                : ui.dashboardOrgPendingApproval(),
                theme::TextStyle::labelLarge, statusRow);
            statusText->setObjectName(u"orgStatusText"_s);
            // The icon takes the QColor directly while the label needs a style sheet; color.name()
            // gives the "#rrggbb" form of the same colour.
            statusText->setStyleSheet(u"color: %1;"_s.arg(color.name()));
            statusText->setWordWrap(true);
            row->addWidget(statusText, 1);
            column->addWidget(statusRow);
            // The note is shown only for a rejected organisation. One left in the record under
            // another status stays hidden.
            if (const auto note = field("review_note"); status == OrgStatus::rejected && note) {
                auto* noteLabel = wrapped(*note, theme::TextStyle::bodySmall, details);
                noteLabel->setObjectName(u"orgReviewNote"_s);
                column->addWidget(noteLabel);
            }
            // Shown while pending and after a rejection alike; an approved account no longer needs
            // to read what approval brings.
            if (status != OrgStatus::approved) {
                auto* benefits = wrapped(ui.dashboardOrgApprovalBenefits(), theme::TextStyle::bodySmall, details);
                benefits->setObjectName(u"orgApprovalBenefits"_s);
                column->addWidget(benefits);
            }
        });
    return card;
}

} // namespace quillora::dashboard
