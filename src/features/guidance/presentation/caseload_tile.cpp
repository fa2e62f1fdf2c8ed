/*
 * Draws one caseload row, with an avatar painted from the pupil's initials, the name, the class
 * and an arrow, and turns a left click on it into a callback. The tile knows nothing of notes or
 * of the page: it only holds the callback given at construction and runs it on mouse release.
 */
#include "features/guidance/presentation/caseload_tile.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace quillora::guidance {

namespace {

// The round avatar of a caseload pupil, in the theme's secondary-container colours.
class InitialsAvatar : public QWidget {
public:
    InitialsAvatar(QString initials, QWidget* parent)
        : QWidget(parent)
        , m_initials(std::move(initials))
    {
        setObjectName(u"guidanceAvatar"_s);
        // Square, so that the ellipse drawn over the full rectangle is a circle.
        setFixedSize(40, 40);
    }
    QString initials() const { return m_initials; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::themeColor(theme::ColorRole::secondaryContainer));
        painter.drawEllipse(rect());
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        // Text is drawn with the pen, which was switched off to give the disc no outline, so it
        // must be set again first.
        painter.setPen(theme::themeColor(theme::ColorRole::onSecondaryContainer));
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

} // namespace

CaseloadTile::CaseloadTile(const CaseStudent& pupil, std::function<void()> open, QWidget* parent)
    : QFrame(parent)
    , m_open(std::move(open))
{
    setObjectName(u"guidanceCaseloadTile"_s);
    setProperty("card", true);
    setProperty("studentId", pupil.id);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(12);
    auto* avatar = new InitialsAvatar(initialsOf(pupil.name), this);
    // The letters are painted rather than held in a label, so a screen reader needs them as the
    // accessible name.
    avatar->setAccessibleName(initialsOf(pupil.name));
    row->addWidget(avatar);
    auto* name = widgets::makeLabel(pupil.name, theme::TextStyle::titleSmall, this);
    name->setObjectName(u"guidanceCaseloadName"_s);
    row->addWidget(name, 1);
    auto* klass = new QFrame(this);
    klass->setProperty("tonalCard", true);
    auto* klassLayout = new QHBoxLayout(klass);
    klassLayout->setContentsMargins(8, 2, 8, 2);
    auto* klassName = widgets::makeLabel(pupil.className, theme::TextStyle::labelMedium, klass);
    klassName->setObjectName(u"guidanceCaseloadClass"_s);
    klassLayout->addWidget(klassName);
    row->addWidget(klass);
    row->addWidget(new widgets::IconView(u"chevron_right"_s, 20, theme::ColorRole::onSurfaceVariant, this));
}

void CaseloadTile::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Dragging off the tile before letting go cancels the click. An empty callback is skipped, as
    // calling it would throw.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open();
}

} // namespace quillora::guidance
