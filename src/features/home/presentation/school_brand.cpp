#include "features/home/presentation/school_brand.h"

#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/logo_mark.h"
#include "core/widgets/one_line_label.h"
#include "features/school/data/school_repository.h"
#include "features/school/presentation/branding_image.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace quillora::home {

SchoolBrand::SchoolBrand(std::optional<QString> schoolId, double size, bool showName, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_showName(showName)
    , m_row(new QHBoxLayout(this))
{
    setObjectName(u"school_brand"_s);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    showProductLogo();
    if (!schoolId)
        return;
    using SchoolValue = state::AsyncValue<std::optional<school::SchoolView>>;
    state::watch(this, school::schoolProvider(*schoolId), [this](const SchoolValue& value) {
        const std::optional<school::SchoolView>* school = value.valueOrNull();
        if (value.hasError() || !school || !school->has_value()) {
            if (m_showsSchool || !value.isLoading())
                showProductLogo();
            return;
        }
        showSchool((*school)->name, (*school)->hasBadge() ? (*school)->badgePath : std::nullopt);
    });
}

void SchoolBrand::clear()
{
    while (QLayoutItem* item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

bool SchoolBrand::showsBadgeImage() const
{
    return m_badge && m_badge->shown() == school::BrandingImage::Shown::picture;
}

void SchoolBrand::showProductLogo()
{
    clear();
    m_showsSchool = false;
    m_name = m_showName ? u"Quillora"_s : QString();
    m_row->addWidget(new widgets::BrandLogo(m_size, m_showName, std::nullopt, this));
}

void SchoolBrand::showSchool(const QString& name, const std::optional<QString>& badgePath)
{
    clear();
    m_showsSchool = true;
    if (badgePath) {
        const int side = int(m_size + 8);
        m_badge = new school::BrandingImage(
            badgePath, side, side, school::BrandingFit::contain, new widgets::LogoMark(m_size + 4), this);
        m_row->addWidget(m_badge, 0, Qt::AlignVCenter);
    } else {
        m_row->addWidget(new widgets::LogoMark(m_size + 4, this), 0, Qt::AlignVCenter);
    }
    m_name.clear();
    if (!m_showName)
        return;
    m_name = name;
    auto* label = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, this);
    label->setObjectName(u"school_brand_name"_s);
    QFont font = theme::textFont(theme::TextStyle::titleMedium);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setText(name);
    // As wide as the name, cut with an ellipsis when the bar has less room.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    m_row->addWidget(label, 1, Qt::AlignVCenter);
}

RoleBadge::RoleBadge(const QString& roleTitle, QWidget* parent)
    : QWidget(parent)
    , m_text(roleTitle.toUpper())
{
    setObjectName(u"role_badge"_s);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont RoleBadge::badgeFont() const
{
    QFont font = theme::textFont(theme::TextStyle::labelMedium);
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QSize RoleBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(m_text) + 20, metrics.height() + 10};
}

void RoleBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::themeColor(theme::ColorRole::primary));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setFont(badgeFont());
    painter.setPen(theme::themeColor(theme::ColorRole::onPrimary));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace quillora::home
