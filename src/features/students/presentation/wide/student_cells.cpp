#include "features/students/presentation/wide/student_cells.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/status_badge.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/domain/student_labels.h"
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
    const QString code = status.trimmed().toLower();
    const theme::ColorRole role = code == u"enrolled" ? theme::ColorRole::success
        : code == u"applicant"                        ? theme::ColorRole::primary
                                                      : theme::ColorRole::onSurfaceVariant;
    auto* badge = new widgets::StatusBadge(studentStatusLabel(widgets::uiTexts(), status), role, true);
    badge->setObjectName(u"studentStatusBadge"_s);
    badge->setProperty("status", status);
    return makeLeftAligned(badge);
}

} // namespace quillora::students
