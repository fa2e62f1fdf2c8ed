/*
 * Puts the top bar, a divider and the content into one column, then adds the navigation for one of
 * two shapes. The unused navigation pointers stay null, and isWide reads the shape from them.
 */
#include "features/home/presentation/desktop_frame.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/kit.h"
#include "features/home/presentation/app_bottom_nav.h"
#include "features/home/presentation/nav_drawer.h"
#include "features/home/presentation/side_nav.h"
#include "l10n/catalogues.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {

QWidget* verticalDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedWidth(1);
    // The Window colour set below is painted only with automatic filling on. It is read once,
    // here, so another theme needs a new line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, theme::themeColor(theme::ColorRole::outlineVariant));
    line->setPalette(palette);
    return line;
}

} // namespace

DesktopFrame::DesktopFrame(
    TopBarInputs bar, std::shared_ptr<const l10n::AppLocalizations> texts, bool wide, QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(wide ? u"wide_frame"_s : u"narrow_frame"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Read first, because the next line moves the texts away and leaves this pointer null.
    const QString closeText = texts->commonClose();
    m_topBar = new TopBar(std::move(bar), std::move(texts), this);
    column->addWidget(m_topBar);
    column->addWidget(widgets::makeDivider(this));
    if (wide) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_sideNav = new SideNav(this);
        row->addWidget(m_sideNav);
        row->addWidget(verticalDivider(this));
        row->addWidget(content, 1);
        column->addLayout(row, 1);
        return;
    }
    column->addWidget(content, 1);
    m_bottom = new AppBottomNav(this);
    column->addWidget(m_bottom);
    // Kept out of the column, so the drawer takes no room from the content.
    m_drawer = new NavDrawer(closeText, this);
}

} // namespace quillora::home
