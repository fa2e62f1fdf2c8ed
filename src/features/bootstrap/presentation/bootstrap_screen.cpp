/*
 * Builds the waiting screen in one of two layouts, inside a host widget that the backdrop carries.
 * The constructor makes the host and its layout once; rebuild replaces the content in it, and
 * resizeEvent calls rebuild when the width crosses wideFrom. Language and theme changes need no
 * rebuild: the locale watch rewrites the tagline and changeEvent recolours the backdrop and the
 * bar.
 */
#include "features/bootstrap/presentation/bootstrap_screen.h"

#include "core/localization/language_providers.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/brand_backdrop.h"
#include "core/widgets/kit.h"
#include "core/widgets/logo_mark.h"
#include "core/widgets/motion.h"
#include "l10n/catalogues.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::bootstrap {

namespace {

// The callers pass growing delays (140, 240 and 360 ms), so the name, the tagline and the bar come
// in one after the other.
QWidget* entering(QWidget* child, std::chrono::milliseconds delay, QWidget* parent)
{
    return new widgets::Entrance(child, {.delay = delay, .duration = 520ms, .rise = 14}, parent);
}

} // namespace

BootstrapScreen::BootstrapScreen(QWidget* parent)
    : QWidget(parent)
    , m_host(new QWidget)
    , m_backdrop(new widgets::BrandBackdrop(m_host, std::nullopt, theme::ColorRole::primary, 0.7, this))
{
    // The host needs its layout before the first rebuild, which adds the content through
    // host->layout().
    auto* hostLayout = new QVBoxLayout(m_host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    setObjectName(u"bootstrap_screen"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_backdrop);
    // No bar exists yet at this point, so only the backdrop is coloured; rebuild colours the bar
    // it makes.
    applyColors();
    // The width is provisional before the widget is laid out; resizeEvent corrects the choice when
    // the real size comes.
    rebuild(width() >= wideFrom);
    state::watch(this, l10n::uiLocaleProvider, [this](const QLocale& locale) {
        // Kept so that a later rebuild makes its tagline in the same language.
        m_locale = locale;
        if (m_tagline)
            m_tagline->setText(l10n::lookupAppLocalizations(m_locale)->bootstrapTagline());
    });
}

QString BootstrapScreen::taglineText() const
{
    return m_tagline ? m_tagline->text() : QString();
}

void BootstrapScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= wideFrom;
    // Only crossing the limit rebuilds, since a rebuild makes new widgets and starts their
    // entrances again: 590 to 620 does, 620 to 900 does not.
    if (wide != m_wide)
        rebuild(wide);
}

void BootstrapScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        applyColors();
}

void BootstrapScreen::colorProgress()
{
    if (!m_progress)
        return;
    QColor track = theme::themeColor(theme::ColorRole::surfaceContainerHighest);
    track.setAlphaF(0.6);
    // HexArgb keeps the track's 0.6 opacity, which the plain name() would drop. The style sheet
    // belongs to the bar, so the StyleChange it causes goes there and does not come back to this
    // widget's changeEvent.
    m_progress->setStyleSheet(u"QProgressBar { border: none; border-radius: 2px; background: %1; }"
                              u"QProgressBar::chunk { border-radius: 2px; background: %2; }"_s.arg(
                                  track.name(QColor::HexArgb), theme::themeColor(theme::ColorRole::primary).name()));
}

void BootstrapScreen::applyColors()
{
    colorProgress();
    QColor accent = theme::themeColor(theme::ColorRole::primaryContainer);
    accent.setAlphaF(0.35);
    m_backdrop->setGradient(QGradientStops {{0.0, theme::themeColor(theme::ColorRole::surface)},
        {0.5, theme::themeColor(theme::ColorRole::surfaceContainerLow)}, {1.0, accent}});
}

void BootstrapScreen::rebuild(bool wide)
{
    m_wide = wide;
    QWidget* host = m_host;
    // Takes the old labels and bar with it, which turns m_tagline and m_progress null until they
    // are made again below, and removes the old content from the host's layout. On the first call
    // the pointer is null and nothing happens.
    delete m_content;
    m_content = new QWidget(host);
    m_content->setObjectName(wide ? u"bootstrap_window_layout"_s : u"bootstrap_phone_layout"_s);
    host->layout()->addWidget(m_content);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    // The stretches share out the spare height. Wide has 1 above and 1 below, which centres the
    // column; narrow has 3 above the logo and 2 above the bar, so 500 spare pixels become 300 and
    // 200 and the footer ends at the bottom margin.
    if (wide)
        column->addStretch(1);
    else
        column->addStretch(3);

    auto* mark = new widgets::LogoMark(wide ? 84 : 96);
    auto* breathing = new widgets::BreathingScale(mark, 0.02, 3s);
    column->addWidget(new widgets::Entrance(breathing,
                          {.delay = 0ms, .duration = 620ms, .rise = 0, .startScale = wide ? 0.88 : 0.86}, m_content),
        0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto* name = widgets::makeLabel(u"Quillora"_s, theme::TextStyle::headlineMedium);
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::ExtraBold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    name->setFont(nameFont);
    name->setObjectName(u"bootstrap_title"_s);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(entering(name, 140ms, m_content), 0, Qt::AlignHCenter);
    column->addSpacing(4);

    m_tagline
        = widgets::makeLabel(l10n::lookupAppLocalizations(m_locale)->bootstrapTagline(), theme::TextStyle::bodyMedium);
    m_tagline->setObjectName(u"bootstrap_tagline"_s);
    m_tagline->setAlignment(Qt::AlignCenter);
    widgets::setTone(m_tagline, widgets::Tone::muted);
    column->addWidget(entering(m_tagline, 240ms, m_content), 0, Qt::AlignHCenter);
    if (wide)
        column->addSpacing(32);
    else
        column->addStretch(2);

    m_progress = new QProgressBar;
    m_progress->setObjectName(u"bootstrap_progress"_s);
    // An empty range puts QProgressBar in its busy state, which shows activity without a
    // percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(132, 4);
    // The style sheet went with the old bar, and a rebuild does not pass through applyColors.
    colorProgress();
    column->addWidget(entering(m_progress, 360ms, m_content), 0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto* footer = widgets::makeLabel(u"Wendholt Studio"_s, theme::TextStyle::bodySmall);
    widgets::setTone(footer, widgets::Tone::muted);
    footer->setAlignment(Qt::AlignCenter);
    column->addWidget(footer, 0, Qt::AlignHCenter);
    if (wide) {
        column->addStretch(1);
        // 420 for the content plus the 32 margin on each side, 484 in all.
        m_content->setMaximumWidth(420 + 64);
        // The cast holds because the constructor gives the host a QVBoxLayout.
        static_cast<QVBoxLayout*>(host->layout())->setAlignment(m_content, Qt::AlignHCenter);
    }
}

} // namespace quillora::bootstrap
