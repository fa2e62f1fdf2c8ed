/*
 * Shows a school's profile as a header over tabs, and keeps it in step with the record, the user's
 * roles, the language and the width. Watched values arrive through showValue(), which picks the
 * loading, message or body page; the first school makes it call buildBody() for the lasting frame,
 * and each school calls fillBody() for the parts that depend on the record. arrange() then places
 * the header and the overview cards, and fitTabs() chooses between titled and icon tabs. Roles and
 * school can come in either order: renderRoles() does nothing until there is a body, and
 * buildBody() calls it at its end.
 */
#include "features/school/presentation/school_profile_page.h"

#include "core/errors/friendly_error.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/data/school_repository.h"
#include "features/school/presentation/branding_image.h"
#include "features/school/presentation/org_programs_toggle.h"
#include "features/school/presentation/paired_rows.h"
#include "features/school/presentation/school_profile_edit_page.h"
#include "features/school/presentation/school_profile_tabs.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::school {

namespace {

// Both limits are compared with the window's width, not the view's: 599 is narrow, 600 to 999 has
// one column of cards, and 1000 has two.
constexpr int narrowBelow = 600;
constexpr int twoColumnsFrom = 1000;

const l10n::AppLocalizations& profileTexts()
{
    return widgets::uiTexts();
}

// One of the two roles is enough. An empty list gives false, so Edit and the switch stay hidden
// until the roles are known.
bool leads(const QStringList& roles)
{
    return roles.contains(u"principal"_s) || roles.contains(u"proprietor"_s);
}

QWidget* makeCard(const QString& title, const QList<ProfileRow>& rows, const QString& name, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setFrameShape(QFrame::StyledPanel);
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    body->addWidget(widgets::makeLabel(title, theme::TextStyle::titleMedium, card));
    body->addWidget(new PairedRows(rows, card));
    return card;
}

// A warning differs from the neutral kind in its icon's colour alone: the text of both is muted.
QWidget* makeChip(const QString& status, QWidget* parent)
{
    const VerificationChip chip = verificationChip(status, profileTexts());
    const theme::ColorRole color = chip.kind == VerificationChip::Kind::primary ? theme::ColorRole::primary
        : chip.kind == VerificationChip::Kind::error                            ? theme::ColorRole::error
        : chip.kind == VerificationChip::Kind::warning                          ? theme::ColorRole::tertiary
                                                                                : theme::ColorRole::onSurfaceVariant;
    auto* box = new QWidget(parent);
    box->setObjectName(u"verificationBadge"_s);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(8, 2, 8, 2);
    line->setSpacing(4);
    line->addWidget(new widgets::IconView(chip.icon, 16, color, box));
    QLabel* label = widgets::makeLabel(chip.text, theme::TextStyle::labelMedium, box);
    label->setObjectName(u"verificationBadgeText"_s);
    widgets::setTone(label,
        chip.kind == VerificationChip::Kind::error         ? widgets::Tone::error
            : chip.kind == VerificationChip::Kind::primary ? widgets::Tone::primary
                                                           : widgets::Tone::muted);
    line->addWidget(label);
    return box;
}

// A tab's scrolling column.
QWidget* makeTabPage(int index, QVBoxLayout*& column, QWidget* parent)
{
    // The column parameter is an output: it receives the layout of the scrolled content, which the
    // caller fills. The content follows the width of the scroll area up to 1100.
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(u"school-tab-"_s + QString::number(index));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setMaximumWidth(1100);
    column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

SchoolProfileView::SchoolProfileView(QString schoolId, Push push, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_push(std::move(push))
{
    setObjectName(u"schoolProfileView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_loading = new QWidget(m_stack);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(new widgets::ProgressSpinner(32, 3, theme::ColorRole::primary, m_loading), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    m_message = widgets::makeLabel({}, theme::TextStyle::bodyLarge, m_stack);
    m_message->setObjectName(u"schoolProfileMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_stack->addWidget(m_message);

    // The stack and its two pages are made before the watches, because the callbacks lead to code
    // that uses them.
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        m_roles = roles;
        renderRoles();
    });
    state::watch(this, schoolProvider(m_schoolId), [this](const state::AsyncValue<std::optional<SchoolView>>& v) {
        // The error is asked about first, so it wins over a value held beside it. Neither an error
        // nor a value means that the school is still loading.
        if (v.hasError())
            showValue(
                false, errors::shownFailure(v.error(), widgets::uiTexts(), u"reading the school"_s), std::nullopt);
        else if (v.hasValue())
            showValue(false, {}, v.value());
        else
            showValue(true, {}, std::nullopt);
    });
    // Drawn again in a new language, on the tab that was open.
    widgets::followLanguage(this, [this] {
        if (!m_body || !m_school)
            return;
        // Read before buildBody() replaces m_tabs. The index still fits afterwards, since each
        // build makes the same four tabs in the same order.
        const int tab = m_tabs ? m_tabs->currentIndex() : 0;
        widgets::retireWidget(m_body);
        m_body = nullptr;
        buildBody();
        fillBody();
        m_stack->setCurrentWidget(m_body);
        if (m_tabs)
            m_tabs->setCurrentIndex(tab);
        arrange();
    });
}

// A loading or failed state switches the page and leaves m_school and the body alone, so the next
// value fills the same body, with the same tab open.
void SchoolProfileView::showValue(bool loading, const QString& error, const std::optional<SchoolView>& school)
{
    if (loading) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (!error.isEmpty() || !school) {
        m_message->setText(error.isEmpty() ? profileTexts().schoolProfileNotFound() : error);
        m_stack->setCurrentWidget(m_message);
        return;
    }
    // Stored before the body is filled, because fillBody() dereferences m_school without a test.
    m_school = school;
    if (!m_body)
        buildBody();
    fillBody();
    m_stack->setCurrentWidget(m_body);
    arrange(); // the header's profileTexts decide its lines
}

// Makes the parts that last as long as the body. The header's widgets and the switch are created
// here without a place in their grids; arrange() gives them one once fillBody() has made the chip
// and the cards.
void SchoolProfileView::buildBody()
{
    m_body = new QWidget(m_stack);
    m_body->setObjectName(u"schoolProfileBody"_s);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QFrame(m_body);
    header->setObjectName(u"schoolProfileHeader"_s);
    m_header = new QGridLayout(header);
    m_header->setContentsMargins(24, 20, 24, 16);
    m_header->setHorizontalSpacing(16);
    m_header->setVerticalSpacing(8);
    auto* badgeHolder = new QWidget(header);
    m_badgeBox = new QHBoxLayout(badgeHolder);
    m_badgeBox->setContentsMargins(0, 0, 0, 0);
    m_badge = badgeHolder;
    m_name = widgets::makeLabel({}, theme::TextStyle::headlineSmall, header);
    m_name->setObjectName(u"schoolProfileName"_s);
    m_name->setWordWrap(true);
    m_edit = widgets::makeButton(profileTexts().schoolProfileEditAction(), widgets::ButtonVariant::filled, header);
    m_edit->setObjectName(u"schoolProfileEdit"_s);
    widgets::setButtonIcon(m_edit, u"edit"_s);
    connect(m_edit, &QPushButton::clicked, this, [this] { edit(); });
    column->addWidget(header);

    m_tabs = new QTabWidget(m_body);
    m_tabs->setObjectName(u"schoolProfileTabs"_s);
    m_tabs->setDocumentMode(true);
    column->addWidget(m_tabs, 1);

    QVBoxLayout* overview = nullptr;
    m_tabs->addTab(
        makeTabPage(0, overview, m_tabs), theme::Icon::icon(u"dashboard"_s), profileTexts().schoolTabOverview());
    m_tabs->tabBar()->setUsesScrollButtons(true);
    m_bannerBox = new QVBoxLayout;
    m_bannerBox->setContentsMargins(0, 0, 0, 0);
    overview->addLayout(m_bannerBox);
    m_overview = new QGridLayout;
    m_overview->setSpacing(16);
    overview->addLayout(m_overview);
    overview->addStretch(1);
    // The switch gets the tab's content widget as its parent, and fillBody() later asks the switch
    // for that parent when it makes the cards.
    m_toggle = new OrgProgramsToggle(m_schoolId, overview->parentWidget());

    const ProfileTabContext context {m_schoolId, leads(m_roles), m_push};
    // Entry i here belongs to title i below, so both lists must keep the same order. The overview
    // is tab 0, which makes entry 0 the page "school-tab-1".
    const std::pair<ProfileTab, QString> others[] = {{ProfileTab::calendar, u"calendar_month"_s},
        {ProfileTab::academicSetup, u"school"_s}, {ProfileTab::documents, u"description"_s}};
    const QString titles[]
        = {profileTexts().schoolTabCalendar(), profileTexts().schoolTabAcademic(), profileTexts().schoolTabDocuments()};
    for (int i = 0; i < 3; ++i) {
        QVBoxLayout* tab = nullptr;
        QWidget* page = makeTabPage(i + 1, tab, m_tabs);
        // A tab without a factory, or whose factory returns nothing, still appears, with an empty
        // page. Otherwise the layout gives the released widget to the tab's content, which then
        // owns it.
        if (const ProfileTabFactory factory = profileTabFactory(others[i].first))
            if (std::unique_ptr<QWidget> content = factory(context))
                tab->addWidget(content.release());
        tab->addStretch(1);
        m_tabs->addTab(page, theme::Icon::icon(others[i].second), titles[i]);
    }
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabTitles << m_tabs->tabText(i);
    // Measured while the titles show; once the tabs are reduced to icons the bar can no longer
    // tell how wide they were.
    m_tabTitlesWidth = m_tabs->tabBar()->sizeHint().width();
    m_stack->addWidget(m_body);
    // The roles may have arrived before there was a body, so they are applied to the new Edit
    // button and switch now.
    renderRoles();
}

// Needs both m_school and a built body. The chip and cards are made anew on each call, while the
// badge and banner are kept as long as their paths stay the same.
void SchoolProfileView::fillBody()
{
    const SchoolView& school = *m_school;
    m_name->setText(school.name);
    if (m_chip) {
        m_header->removeWidget(m_chip);
        // deleteLater() waits for the event loop, so the old chip is hidden now to keep it from
        // being drawn beside the new one.
        m_chip->hide();
        m_chip->deleteLater();
    }
    m_chip = makeChip(school.verificationStatus, m_header->parentWidget());
    // The count is tested as well because a newly built body has an empty badge box even when the
    // path has not changed.
    if (!m_badgeBox->count() || m_shownBadge != school.badgePath) {
        // Deleting a layout item does not delete the widget it holds, so both are deleted, the
        // widget first.
        while (QLayoutItem* item = m_badgeBox->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const int side = m_narrow ? 48 : 64;
        m_badgeBox->addWidget(new BrandingImage(school.badgePath, side, side, BrandingFit::contain, nullptr, m_badge));
        m_shownBadge = school.badgePath;
    }
    // The second half catches a school that has a banner path but no banner widget, even though
    // the path equals the one last shown.
    if (m_shownBanner != school.bannerPath || (!m_banner && school.bannerPath && !school.bannerPath->isEmpty())) {
        delete m_banner;
        m_banner = nullptr;
        if (school.bannerPath && !school.bannerPath->isEmpty()) {
            // The upper bound is the tab's 1100 less its two margins of 16. A window of 1400 gives
            // 1068 by 213 in the wide form; one of 360 gives 328 by 184 in the narrow form.
            const int width = qMin(1068, qMax(320, window()->width() - 32));
            const int height = m_narrow ? width * 9 / 16 : width / 5;
            m_banner = new BrandingImage(
                school.bannerPath, width, height, BrandingFit::cover, nullptr, m_bannerBox->parentWidget());
            m_banner->setObjectName(u"schoolProfileBanner"_s);
            m_bannerBox->addWidget(m_banner);
        }
        m_shownBanner = school.bannerPath;
    }
    QWidget* parent = m_toggle->parentWidget();
    // PairedRows takes its rows in the constructor and has no way to change them, so new data
    // needs new cards.
    for (QWidget* card : {m_identityCard, m_profileCard}) {
        if (!card)
            continue;
        m_overview->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_identityCard = makeCard(
        profileTexts().schoolProfileSystemIdentity(), identityRows(school, profileTexts()), u"identityCard"_s, parent);
    m_profileCard = makeCard(
        profileTexts().schoolProfileSectionProfile(), profileRows(school, profileTexts()), u"profileCard"_s, parent);
    // The new chip and cards are in no grid yet. Without this reset arrange() could find the
    // widths unchanged and return before placing them.
    m_arranged = false;
    arrange();
    fitTabs(); // the page may have its width already when its school arrives
}

void SchoolProfileView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
    fitTabs();
}

// Shows the titles when they all fit and icons alone when they do not. The text of tab 0 tells
// which form is in use. With titles that need 520, a view of 519 switches to icons and one of 520
// brings the titles back.
void SchoolProfileView::fitTabs()
{
    if (!m_tabs)
        return;
    QTabBar* bar = m_tabs->tabBar();
    // Measured while the titles show, so with the style and fonts the bar has now.
    if (!bar->tabText(0).isEmpty())
        m_tabTitlesWidth = bar->sizeHint().width();
    // Compares the remembered width, not the bar's present one: icons need less room, so measuring
    // them would bring the titles back too early.
    const bool titled = m_tabTitlesWidth <= width();
    if (titled == !bar->tabText(0).isEmpty())
        return;
    for (int i = 0; i < bar->count(); ++i) {
        // With icons alone the title moves to the tooltip, and the accessible name carries it in
        // both forms.
        bar->setTabText(i, titled ? m_tabTitles.value(i) : QString());
        bar->setTabToolTip(i, titled ? QString() : m_tabTitles.value(i));
        bar->setAccessibleTabName(i, m_tabTitles.value(i));
    }
    // Icons alone share the whole width.
    bar->setExpanding(!titled);
}

// Adds up the width the header needs on one line. With a name of 300, a chip of 110 and an Edit
// button of 120 it is 691, or 374 without the name: from 691 all stand on one line, from 374 the
// name stands above the chip and Edit, and below that each has its own line. Edit is counted by
// role, not by visibility, because renderRoles() arranges before it shows the button.
int SchoolProfileView::headerWidth(bool withName) const
{
    const QMargins margins = m_header->contentsMargins();
    const int spacing = m_header->horizontalSpacing();
    const int name = withName ? m_name->fontMetrics().horizontalAdvance(m_name->text()) + 1 + spacing : 0;
    return margins.left() + 64 + spacing + name + m_chip->sizeHint().width() + spacing
        + (leads(m_roles) ? m_edit->sizeHint().width() : 0) + margins.right();
}

// Safe to call at any time and cheap when nothing changes: it compares the form wanted with the
// one in place and moves widgets when they differ or m_arranged was reset.
void SchoolProfileView::arrange()
{
    // fillBody() makes the chip before the identity card, so once the card exists headerWidth()
    // can use the chip.
    if (!m_body || !m_identityCard)
        return;
    const int width = window()->width();
    const bool narrow = width < narrowBelow;
    const bool twoColumns = width >= twoColumnsFrom;
    // The header keeps the name on one line beside the status and Edit while they fit, else puts the status and
    // Edit on the line under it, else gives each its own line.
    const bool inLine = !narrow && headerWidth(true) <= this->width();
    // A narrow window is decided before headerWidth() is asked, so the 64 counted there for the
    // badge concerns the wide form.
    const bool stacked = narrow || headerWidth(false) > this->width();
    if (m_arranged && narrow == m_narrow && twoColumns == m_twoColumns && inLine == m_headerInLine
        && stacked == m_headerStacked)
        return;
    m_arranged = true;
    m_narrow = narrow;
    m_twoColumns = twoColumns;
    m_headerInLine = inLine;
    m_headerStacked = stacked;
    // Taking a widget out of a layout leaves its parent unchanged, so the same widgets can be put
    // back in other cells.
    for (QWidget* widget : {m_identityCard, m_profileCard, static_cast<QWidget*>(m_toggle)})
        m_overview->removeWidget(widget);
    if (twoColumns) {
        m_overview->addWidget(m_identityCard, 0, 0);
        m_overview->addWidget(m_toggle, 1, 0);
        // The profile card spans both rows on the right, beside the identity card and the switch
        // below it.
        m_overview->addWidget(m_profileCard, 0, 1, 2, 1);
        m_overview->setColumnStretch(0, 1);
        m_overview->setColumnStretch(1, 1);
    } else {
        m_overview->addWidget(m_identityCard, 0, 0);
        m_overview->addWidget(m_profileCard, 1, 0);
        m_overview->addWidget(m_toggle, 2, 0);
        m_overview->setColumnStretch(0, 1);
        // The second column is empty now and must lose the stretch it had with two columns, or it
        // would still take half the width.
        m_overview->setColumnStretch(1, 0);
    }
    for (QWidget* widget : {m_badge, static_cast<QWidget*>(m_name), m_chip, static_cast<QWidget*>(m_edit)})
        m_header->removeWidget(widget);
    if (stacked) {
        m_header->addWidget(m_badge, 0, 0, 2, 1, Qt::AlignTop);
        m_header->addWidget(m_name, 0, 1);
        m_header->addWidget(m_chip, 1, 1, Qt::AlignLeft);
        // Edit gets the whole width of a third row, under the badge and the name.
        m_header->addWidget(m_edit, 2, 0, 1, 2);
    } else if (!inLine) {
        // The name takes the line beside the badge; the status and Edit the line under it.
        m_header->addWidget(m_badge, 0, 0, 2, 1, Qt::AlignTop);
        m_header->addWidget(m_name, 0, 1, 1, 2);
        m_header->addWidget(m_chip, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
        m_header->addWidget(m_edit, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        m_header->addWidget(m_badge, 0, 0, Qt::AlignVCenter);
        m_header->addWidget(m_name, 0, 1);
        m_header->addWidget(m_chip, 0, 2, Qt::AlignVCenter);
        m_header->addWidget(m_edit, 0, 3, Qt::AlignVCenter);
    }
    // The name stands in column 1 in all three forms, so that column takes the spare width and the
    // others keep to their contents.
    for (int column = 0; column < 4; ++column)
        m_header->setColumnStretch(column, column == 1 ? 1 : 0);
}

void SchoolProfileView::renderRoles()
{
    if (!m_body)
        return;
    // Edit takes room in the header's line: the lines are chosen before it shows, so that it never widens the
    // window.
    m_arranged = false;
    arrange();
    const bool leader = leads(m_roles);
    m_edit->setVisible(leader);
    m_toggle->setVisible(leader);
    fitTabs(); // the page may have its width already when its school arrives
}

// Tests the roles again although the button is hidden from others. The page receives a copy of the
// school, so a later change of the record does not alter an editor that is already open.
void SchoolProfileView::edit()
{
    if (!m_school || !leads(m_roles))
        return;
    auto page = std::make_unique<SchoolProfileEditPage>(*m_school);
    if (m_push) {
        // Ownership goes to the callback, which decides where the page is shown.
        m_push(std::move(page));
        return;
    }
    SchoolProfileEditPage* shown = page.release();
    // The released page has no parent and no owner, so it opens as its own window and has to
    // delete itself when that window closes.
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->show();
}

} // namespace quillora::school
