#include "features/home/presentation/mobile_shell.h"
#include "features/home/presentation/banner_deck.h"

#include "core/async/run.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/kit.h"
#include "features/home/domain/role_sections.h"
#include "features/home/presentation/app_bottom_nav.h"
#include "features/home/presentation/school_brand.h"
#include "features/home/presentation/section_grid.h"
#include "l10n/bilingual_text.h"
#include "l10n/catalogues.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {

class AppBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), theme::themeColor(theme::ColorRole::surface));
    }
};

NavItem itemOf(AppSection section, const QString& label)
{
    return {sectionIcon(section), label, sectionSelectedIcon(section)};
}

} // namespace

QString menuLabel(AppSection section, const l10n::AppLocalizations& texts)
{
    const QString label = localizedLabel(section, texts);
    if (!isAcademiaSection(section))
        return label;
    if (dynamic_cast<const l10n::AppLocalizationsBilingual*>(&texts)) {
        const auto english = l10n::l10nFor();
        const auto french = l10n::lookupAppLocalizations(QLocale(QLocale::French));
        return l10n::joinBilingual(english->labelledText(u"Academia"_s, localizedLabel(section, *english)),
            french->labelledText(u"Academia"_s, localizedLabel(section, *french)));
    }
    return texts.labelledText(u"Academia"_s, label);
}

int bandSelection(AppSection shown, const QList<AppSection>& barSections)
{
    const int n = int(barSections.size());
    if (shown == AppSection::profile)
        return n + 2;
    if (shown == AppSection::messages)
        return n + 1;
    const qsizetype k = barSections.indexOf(shown);
    return k >= 0 ? int(k) + 1 : 0;
}

MobileShell::MobileShell(
    MobileShellInputs inputs, QWidget* body, QList<QWidget*> banners, QWidget* bell, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_bar(mobileBarSections(m_inputs.sections))
    , m_bottom(new AppBottomNav(this))
{
    setObjectName(u"mobile_shell"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* appBar = new AppBar(this);
    appBar->setObjectName(u"mobile_app_bar"_s);
    appBar->setFixedHeight(56);
    m_barRow = new QHBoxLayout(appBar);
    m_barRow->setContentsMargins(16, 0, 4, 0);
    m_barRow->setSpacing(0);
    m_title = widgets::makeLabel(QString(), theme::TextStyle::titleLarge, appBar);
    m_title->setObjectName(u"mobile_title"_s);
    m_title->setContentsMargins(8, 0, 0, 0);
    widgets::setBold(m_title);
    m_barRow->addWidget(m_title, 1, Qt::AlignVCenter);
    if (bell)
        m_barRow->addWidget(bell, 0, Qt::AlignVCenter);
    placeBrandAndTitle();
    column->addWidget(appBar);
    column->addWidget(new BannerDeck(banners, body, this), 1);

    m_bottom->setInputs(bottomInputs());
    column->addWidget(m_bottom);

    const auto go = m_inputs.onGoto;
    connect(m_bottom, &AppBottomNav::menuClicked, this, [this] { async::run(openMore(), u"menu"_s); });
    connect(m_bottom, &AppBottomNav::tabClicked, this, [this, go](int k) { go(m_bar.at(k)); });
    connect(m_bottom, &AppBottomNav::messagesClicked, this, [go] { go(AppSection::messages); });
    connect(m_bottom, &AppBottomNav::profileClicked, this, [go] { go(AppSection::profile); });
}

void MobileShell::setCurrent(AppSection current, int unreadCount)
{
    m_inputs.current = current;
    m_inputs.unreadCount = unreadCount;
    placeBrandAndTitle();
    m_bottom->setInputs(bottomInputs());
}

void MobileShell::placeBrandAndTitle()
{
    const bool onDashboard = m_inputs.current == AppSection::dashboard;
    if (m_brandNamed != onDashboard) {
        // The brand shows the school's name on the dashboard only, where it takes the title's room.
        delete m_brand;
        m_brand = new SchoolBrand(m_inputs.schoolId, 22, onDashboard, m_title->parentWidget());
        m_barRow->insertWidget(0, m_brand, onDashboard ? 1 : 0, Qt::AlignVCenter);
        m_brandNamed = onDashboard;
    }
    m_title->setText(onDashboard ? QString() : localizedLabel(m_inputs.current, *m_inputs.texts));
    m_title->setVisible(!onDashboard);
}

BottomNavInputs MobileShell::bottomInputs() const
{
    const l10n::AppLocalizations& texts = *m_inputs.texts;
    BottomNavInputs bottom;
    for (AppSection section : m_bar)
        bottom.tabs.append(itemOf(section, localizedLabel(section, texts)));
    bottom.selectedSlot = bandSelection(m_inputs.current, m_bar);
    bottom.withMessages = true;
    bottom.unreadCount = m_inputs.unreadCount;
    bottom.menuLabel = texts.commonMenu();
    bottom.messagesLabel = texts.navMessages();
    bottom.profileLabel = texts.navProfile();
    return bottom;
}

QCoro::Task<> MobileShell::openMore()
{
    const QPointer<MobileShell> self(this);
    const QList<AppSection> sections = m_inputs.sections;
    QList<AppSection> quiet = m_bar;
    quiet << AppSection::messages << AppSection::profile;
    QList<NavItem> items;
    QList<int> quietPositions;
    for (int i = 0; i < sections.size(); ++i) {
        items.append(itemOf(sections.at(i), menuLabel(sections.at(i), *m_inputs.texts)));
        if (quiet.contains(sections.at(i)))
            quietPositions.append(i);
    }
    const int selected = int(sections.indexOf(m_inputs.current));
    const auto content = [items, selected, quietPositions](widgets::AppSheet&) -> QWidget* {
        return new SectionGrid(items, selected, quietPositions);
    };
    const std::optional<int> chosen = co_await widgets::showAppSheet<int>(this, m_inputs.texts->commonMenu(), content);
    if (self && chosen && *chosen >= 0 && *chosen < sections.size())
        self->m_inputs.onGoto(sections.at(*chosen));
}

} // namespace quillora::home
