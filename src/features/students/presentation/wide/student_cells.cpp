#include "features/students/presentation/wide/student_cells.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/one_line_label.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/presentation/student_avatar.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace quillora::students {

QWidget* makeOneLineCell(const QString& text)
{
    auto* label = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide);
    label->setObjectName(u"cellText"_s);
    label->setText(text);
    label->setAccessibleName(text);
    return label;
}

QWidget* makeStudentNameCell(const StudentView& row, const QString& schoolId)
{
    auto* cell = new QWidget;
    cell->setObjectName(u"studentNameCell"_s);
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new StudentAvatar(
        row.initials(), StudentPhotoRepository::refFor(row.photoPath, schoolId, row.photoThumbPath), 16, cell));
    auto* name = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, cell);
    name->setObjectName(u"studentName"_s);
    name->setText(row.fullName());
    name->setAccessibleName(row.fullName());
    line->addWidget(name, 1);
    return cell;
}

QWidget* makeLeftAligned(QWidget* content)
{
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    content->setParent(holder);
    line->addWidget(content);
    line->addStretch(1);
    return holder;
}

QWidget* makeStatusBadge(const QString& status)
{
    auto* badge = new QLabel(status);
    badge->setObjectName(u"studentStatusBadge"_s);
    badge->setProperty("status", status);
    const QString code = status.trimmed().toLower();
    QColor text = theme::themeColor(theme::ColorRole::onSurfaceVariant);
    QColor tint = theme::themeColor(theme::ColorRole::surfaceContainerHigh);
    if (code == u"enrolled") {
        text = QColor(0x2E, 0x7D, 0x32); // green: the theme has no colour for "in good standing"
        tint = text;
        tint.setAlphaF(0.14);
    } else if (code == u"applicant") {
        text = theme::themeColor(theme::ColorRole::primary);
        tint = text;
        tint.setAlphaF(0.14);
    }
    badge->setStyleSheet(u"QLabel { color: %1; background: %2; border: none; border-radius: 8px; padding: 2px 8px; "
                         "font-size: 11px; font-weight: 600; }"_s.arg(text.name(), tint.name(QColor::HexArgb)));
    return makeLeftAligned(badge);
}

} // namespace quillora::students
