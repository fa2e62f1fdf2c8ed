/*
 * Builds the landing, about and contact pages, each as a PublicPage given a callback that creates
 * its widgets from the localized texts. The callback runs again when the language changes, so it
 * makes its widgets afresh and keeps nothing between runs. The hero and the features grid depend
 * on the width: each is arranged once while it is built and again whenever the page emits
 * arranged. Buttons lead elsewhere through a copy of the page's Go function.
 */
#include "features/public_site/presentation/public_pages.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "core/widgets/logo_mark.h"
#include "core/widgets/wrap_layout.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::public_site {

namespace {

QLabel* wrapped(const QString& text, theme::TextStyle style, widgets::Tone tone = widgets::Tone::normal)
{
    auto* label = widgets::makeLabel(text, style);
    // Without wrapping, a long translation would demand its whole line as minimum width and widen
    // the page.
    label->setWordWrap(true);
    widgets::setTone(label, tone);
    return label;
}

// A row holding `text` at most its maximum width, from the row's start: a wrapped text kept narrower than its column
// by an alignment would get the height of the column's width, and be cut. The row's first stretch (index 0) is
// what centres the text when it is given a factor.
QHBoxLayout* measureRow(QLabel* text)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(0);
    // The factor 100 against 1 gives the text nearly the whole row until it reaches its maximum
    // width; what is left goes to the stretches. With a maximum of 520 in a row of 1000, the 480
    // left over lie behind the text, or 240 on each side once the first stretch also has factor 1.
    row->addWidget(text, 100);
    row->addStretch(1);
    return row;
}

// One tile of the hero's sample dashboard: the icon, and beside it the value in bold above its
// muted caption.
QWidget* miniStat(const QString& value, const QString& label, const QString& icon)
{
    auto* tile = new QFrame;
    tile->setObjectName(u"mini_stat"_s);
    tile->setProperty("card", true);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(new widgets::IconView(icon, 22, theme::ColorRole::primary));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* valueLabel = widgets::makeLabel(value, theme::TextStyle::titleMedium);
    valueLabel->setObjectName(u"mini_stat_value"_s);
    widgets::setBold(valueLabel);
    auto* labelLabel = widgets::makeLabel(label, theme::TextStyle::bodySmall);
    labelLabel->setObjectName(u"mini_stat_label"_s);
    widgets::setTone(labelLabel, widgets::Tone::muted);
    texts->addWidget(valueLabel);
    texts->addWidget(labelLabel);
    // Only the texts have a stretch factor, so they take the spare width and the icon stays at the
    // tile's start.
    row->addLayout(texts, 1);
    return tile;
}

// The dashboard picture beside the hero's text. Its figures come from the localized texts like the
// captions do; no school data is read for it.
QWidget* heroArt(const l10n::AppLocalizations& texts)
{
    auto* card = new QFrame;
    card->setObjectName(u"hero_art"_s);
    card->setProperty("card", true);
    card->setMinimumHeight(240);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new widgets::LogoMark(40));
    auto* title = widgets::makeLabel(texts.navDashboard(), theme::TextStyle::titleLarge);
    widgets::setBold(title);
    header->addWidget(title, 1);
    column->addLayout(header);
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    grid->addWidget(miniStat(texts.landingStatStudentsValue(), texts.navStudents(), u"groups"_s), 0, 0);
    grid->addWidget(miniStat(texts.landingStatAttendanceValue(), texts.navAttendance(), u"fact_check"_s), 0, 1);
    grid->addWidget(miniStat(texts.landingStatPassRateValue(), texts.landingStatPassRateLabel(), u"school"_s), 1, 0);
    grid->addWidget(miniStat(texts.landingStatFeesValue(), texts.navFinance(), u"payments"_s), 1, 1);
    // The tiles take the height left under the header when the card is taller than its content.
    column->addLayout(grid, 1);
    return card;
}

// What one card of the features grid shows: an icon name and two texts already in the page's
// language.
struct Feature {
    QString icon;
    QString title;
    QString body;
};

// The list's order is the order on the page, since FeatureGrid fills its rows from left to right.
QList<Feature> featuresOf(const l10n::AppLocalizations& texts)
{
    return {{u"wifi_off"_s, texts.landingFeatureOfflineTitle(), texts.landingFeatureOfflineBody()},
        {u"grading"_s, texts.landingFeatureGradesTitle(), texts.landingFeatureGradesBody()},
        {u"calendar_month"_s, texts.landingFeatureTimetableTitle(), texts.landingFeatureTimetableBody()},
        {u"account_tree"_s, texts.landingFeatureDepartmentsTitle(), texts.landingFeatureDepartmentsBody()},
        {u"payments"_s, texts.landingFeatureFinanceTitle(), texts.landingFeatureFinanceBody()},
        {u"family_restroom"_s, texts.landingFeaturePortalsTitle(), texts.landingFeaturePortalsBody()}};
}

QWidget* featureCard(const Feature& feature)
{
    auto* card = new QFrame;
    card->setObjectName(u"feature_card"_s);
    card->setProperty("card", true);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new widgets::IconView(feature.icon, 26, theme::ColorRole::primary));
    auto* title = widgets::makeLabel(feature.title, theme::TextStyle::titleMedium);
    widgets::setBold(title);
    column->addWidget(title);
    // The body takes the spare height, so that cards stretched to the height of their row keep
    // icon and title at the top.
    column->addWidget(wrapped(feature.body, theme::TextStyle::bodyMedium, widgets::Tone::muted), 1);
    return card;
}

// The features grid: 3 columns from 900 pixels of available width, 2 from 560, else 1.
class FeatureGrid : public QWidget {
public:
    // Creates the cards without placing them. They have no parent and no cell until the first call
    // of arrange, so whoever creates the grid must call it once.
    explicit FeatureGrid(const l10n::AppLocalizations& texts)
        : m_grid(new QGridLayout(this))
    {
        setObjectName(u"features_grid"_s);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(16);
        for (const Feature& feature : featuresOf(texts))
            m_cards.append(featureCard(feature));
    }
    int columns() const { return m_columns; }
    void arrange(int available)
    {
        // The limits belong to the wider layout: 900 gives three columns and 899 two, 560 gives
        // two and 559 one.
        const int columns = available >= 900 ? 3 : available >= 560 ? 2 : 1;
        // A resize that keeps the number of columns leaves the layout alone.
        if (columns == m_columns)
            return;
        m_columns = columns;
        setProperty("columns", columns);
        // Empties the old cells before the cards are dealt out anew. removeWidget leaves a card's
        // parent as it is, so the cards live on in between.
        for (QWidget* card : std::as_const(m_cards))
            m_grid->removeWidget(card);
        // The card at index 4 goes to row 1, column 1 with three columns, and to row 2, column 0
        // with two.
        for (int i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], i / columns, i % columns);
        // All three possible columns are set, not just those in use: QGridLayout keeps a column's
        // stretch after its widgets have left, and an empty column would go on taking its share of
        // the width.
        for (int c = 0; c < 3; ++c)
            m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    }

private:
    QGridLayout* m_grid;
    QList<QWidget*> m_cards;
    // Zero is a number arrange never chooses, so its first call always places the cards.
    int m_columns = 0;
};

// The landing page's first section: badge, title, body and two buttons next to the sample
// dashboard, or above it in a narrow window. The lambda below does the placing, both now and on
// later changes of width.
QWidget* hero(PublicPage& page, const l10n::AppLocalizations& texts)
{
    auto* content = new QWidget;
    auto* text = new QWidget;
    text->setObjectName(u"hero_text"_s);
    auto* column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* badge = widgets::makeLabel(texts.landingHeroBadge(), theme::TextStyle::labelLarge);
    badge->setObjectName(u"hero_badge"_s);
    // The colour is written into the style sheet as it is at this moment, while the section is
    // being built.
    badge->setStyleSheet(u"background-color: %1; border-radius: 14px; padding: 6px 14px;"_s.arg(
        theme::themeColor(theme::ColorRole::secondaryContainer).name()));
    auto* title = wrapped(texts.landingHeroTitle(), theme::TextStyle::displaySmall);
    title->setObjectName(u"hero_title"_s);
    // Starts from the font the label already has, so that only the weight changes and the size of
    // the text style stays.
    QFont font = title->font();
    font.setWeight(QFont::ExtraBold);
    title->setFont(font);
    auto* body = wrapped(texts.landingHeroBody(), theme::TextStyle::titleMedium, widgets::Tone::muted);
    // This maximum is why the body sits in a measureRow instead of going straight into the column.
    body->setMaximumWidth(520);
    auto* buttons = new QWidget;
    auto* buttonRow = new widgets::WrapLayout(buttons, 16, 8);
    auto* primary = widgets::makeButton(texts.landingHeroPrimaryCta());
    primary->setObjectName(u"hero_start"_s);
    primary->setIcon(theme::Icon::icon(u"rocket_launch"_s, theme::ColorRole::onPrimary));
    auto* secondary = widgets::makeButton(texts.landingHeroSecondaryCta(), widgets::ButtonVariant::outlined);
    secondary->setObjectName(u"hero_sign_in"_s);
    // The click handlers hold their own copy of the function and so need no reference to the page.
    const Go go = page.go();
    QObject::connect(primary, &QPushButton::clicked, primary, [go] { go(u"/sign-up"_s); });
    QObject::connect(secondary, &QPushButton::clicked, secondary, [go] { go(u"/sign-in"_s); });
    buttonRow->addWidget(primary);
    buttonRow->addWidget(secondary);
    QHBoxLayout* bodyRow = measureRow(body);
    column->addWidget(badge);
    column->addWidget(title);
    column->addLayout(bodyRow);
    column->addWidget(buttons);
    QWidget* art = heroArt(texts);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(32);
    const QPointer<QWidget> holder(content);
    const auto arrange = [grid, text, art, column, badge, title, body, bodyRow](int width) {
        // From 900 pixels on, text and picture share one row in equal halves; below that the
        // picture moves to the second row of the only column.
        const bool wide = width >= 900;
        grid->removeWidget(text);
        grid->removeWidget(art);
        grid->addWidget(text, 0, 0);
        grid->addWidget(art, wide ? 0 : 1, wide ? 1 : 0);
        grid->setColumnStretch(0, 1);
        // Back to 0 in the narrow layout, or the emptied second column would keep half of the
        // width.
        grid->setColumnStretch(1, wide ? 1 : 0);
        // Only the badge, one line, takes its own width; the wrapped texts fill their column and align their lines.
        column->setAlignment(badge, wide ? Qt::AlignLeft : Qt::AlignHCenter);
        // With factor 1 in front as well as behind, the row centres the body; with 0 in front the
        // body stays at the start.
        bodyRow->setStretch(0, wide ? 0 : 1);
        title->setAlignment(wide ? Qt::AlignLeft : Qt::AlignHCenter);
        body->setAlignment(wide ? Qt::AlignLeft : Qt::AlignHCenter);
        text->setProperty("wide", wide);
    };
    // The lambda holds bare pointers to widgets and layouts inside content. Having content as the
    // connection's context ends the connection when content is destroyed, so the lambda is not
    // called with dead pointers.
    QObject::connect(&page, &PublicPage::arranged, content, arrange);
    // The first call also puts text and picture into the grid, which makes them children of
    // content; until then they have no parent.
    arrange(page.width());
    return publicSection(content, u"hero"_s);
}

// The heading that opens the about and contact pages.
QWidget* header(const QString& title, const QString& subtitle)
{
    auto* box = new QWidget;
    box->setObjectName(u"public_page_header"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = wrapped(title, theme::TextStyle::headlineMedium);
    widgets::setBold(heading);
    column->addWidget(heading);
    // An empty label would still take up a line and the spacing above it, so the contact page,
    // which passes no subtitle, gets none.
    if (!subtitle.isEmpty())
        column->addWidget(wrapped(subtitle, theme::TextStyle::bodyLarge, widgets::Tone::muted));
    return box;
}

} // namespace

std::unique_ptr<PublicPage> makeLandingPage(Go go)
{
    return std::make_unique<PublicPage>(std::move(go), [](PublicPage& page, const l10n::AppLocalizations& texts) {
        page.addSection(hero(page, texts));
        auto* features = new QWidget;
        auto* column = new QVBoxLayout(features);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* title = wrapped(texts.landingFeaturesTitle(), theme::TextStyle::headlineSmall);
        widgets::setBold(title);
        column->addWidget(title);
        column->addWidget(wrapped(texts.landingFeaturesSubtitle(), theme::TextStyle::bodyLarge, widgets::Tone::muted));
        column->addSpacing(16);
        auto* grid = new FeatureGrid(texts);
        column->addWidget(grid);
        // A faint tint of the primary colour. The HexArgb form below carries the alpha along; the
        // plain colour name would drop it and paint the band in the full colour.
        QColor tint = theme::themeColor(theme::ColorRole::primary);
        tint.setAlphaF(0.05);
        QWidget* band = publicSection(features, u"features_section"_s, tint.name(QColor::HexArgb));
        page.addSection(band);
        // The grid decides by the page's width less 48, so three columns need a page of 948 pixels
        // and two need 608. The grid is the connection's context, which ends the connection
        // together with it.
        QObject::connect(&page, &PublicPage::arranged, grid, [grid](int width) { grid->arrange(width - 48); });
        // Places the cards for the first time, without waiting for a change of width.
        grid->arrange(page.width() - 48);
        // "Features" brings the band's top into view.
        const QPointer<QWidget> target(band);
        QScrollArea* scroll = page.scrollArea();
        // The action holds the band by a QPointer, which turns null once the band is destroyed; a
        // click then does nothing.
        page.setNavItems({{texts.landingNavFeatures(), [target, scroll] {
                               if (!target)
                                   return;
                               // No start value is set, so the animation begins wherever the
                               // scroll bar stands. The band's position is read at the click,
                               // after any change of layout, and the scroll bar limits it to its
                               // own range.
                               auto* animation = new QPropertyAnimation(scroll->verticalScrollBar(), "value", scroll);
                               animation->setDuration(420);
                               animation->setEasingCurve(QEasingCurve::InOutCubic);
                               animation->setEndValue(target->y());
                               // Every click makes a new animation. Deleting itself at the end
                               // keeps finished ones from piling up under the scroll area.
                               animation->start(QAbstractAnimation::DeleteWhenStopped);
                           }}});
    });
}

std::unique_ptr<PublicPage> makeAboutPage(Go go)
{
    return std::make_unique<PublicPage>(std::move(go), [](PublicPage& page, const l10n::AppLocalizations& texts) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(header(texts.landingAboutTitle(), texts.landingAboutBody()));
        auto* owner = wrapped(texts.aboutOwnerTitle(), theme::TextStyle::titleLarge);
        widgets::setBold(owner);
        column->addWidget(owner);
        auto* body = wrapped(texts.aboutOwnerBody(), theme::TextStyle::bodyLarge, widgets::Tone::muted);
        body->setMaximumWidth(680);
        // The row's first stretch keeps its factor 0 here, so the text stays at the start at every
        // width.
        column->addLayout(measureRow(body));
        // No background is given, and 48 replaces the default vertical measure of 32.
        page.addSection(publicSection(content, u"about_section"_s, {}, 48));
    });
}

std::unique_ptr<PublicPage> makeContactPage(Go go)
{
    return std::make_unique<PublicPage>(std::move(go), [](PublicPage& page, const l10n::AppLocalizations& texts) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(24);
        column->addWidget(header(texts.landingContactTitle(), {}));
        auto* items = new QWidget;
        auto* wrap = new widgets::WrapLayout(items, 32, 24);
        // Icon, label and value of each entry. The labels follow the language; the values are the
        // same in all of them.
        const QList<std::tuple<QString, QString, QString>> entries {
            {u"mail"_s, texts.landingContactEmailLabel(), u"hello@quillora.app"_s},
            {u"support_agent"_s, texts.landingContactSupportLabel(), u"support@quillora.app"_s},
            {u"public"_s, texts.landingContactWebLabel(), u"quillora.app"_s},
            {u"corporate_fare"_s, texts.contactOwnerLabel(), u"wendholt.studio"_s}};
        for (const auto& [icon, label, value] : entries) {
            auto* item = new QWidget;
            item->setObjectName(u"contact_item"_s);
            auto* row = new QHBoxLayout(item);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new widgets::IconView(icon, 24, theme::ColorRole::primary));
            auto* texts2 = new QVBoxLayout;
            auto* labelLabel = widgets::makeLabel(label, theme::TextStyle::labelLarge);
            widgets::setTone(labelLabel, widgets::Tone::muted);
            texts2->addWidget(labelLabel);
            texts2->addWidget(widgets::makeLabel(value, theme::TextStyle::bodyLarge));
            row->addLayout(texts2);
            wrap->addWidget(item);
        }
        column->addWidget(items);
        // The underscore is needed because register is a reserved word in C++.
        auto* register_ = widgets::makeButton(texts.landingContactCta());
        register_->setObjectName(u"contact_register"_s);
        register_->setIcon(theme::Icon::icon(u"school"_s, theme::ColorRole::onPrimary));
        const Go go = page.go();
        QObject::connect(register_, &QPushButton::clicked, register_, [go] { go(u"/sign-up"_s); });
        // A column of its own keeps the note 8 pixels under the button, while the blocks of the
        // page stand 24 apart.
        auto* cta = new QVBoxLayout;
        cta->setSpacing(8);
        // The alignment keeps the button at its own width; without it the column could stretch it
        // across the page.
        cta->addWidget(register_, 0, Qt::AlignLeft);
        cta->addWidget(wrapped(texts.landingContactNote(), theme::TextStyle::bodySmall, widgets::Tone::muted));
        column->addLayout(cta);
        page.addSection(publicSection(content, u"contact_section"_s, {}, 48));
    });
}

} // namespace quillora::public_site
