/*
 * Builds the card that shows a record's sign-up details and lets the user print them. One details
 * value is assembled from the record and feeds both the block on screen and the print action, so
 * the two show the same data.
 */
#include "features/staff/presentation/staff_detail_page_sign_up.h"

#include "core/async/run.h"
#include "core/theme/icon.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/language_follow.h"
#include "features/staff/domain/staff_role_label.h"
#include "features/staff/presentation/staff_detail_page_parts.h"
#include "features/staff/presentation/staff_sign_up_block.h"

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

QWidget* staffSignUpSection(const StaffDetail& record, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // Only the first role is named; a record without roles passes no label at all.
    const std::optional<QString> roleLabel
        = record.roles.isEmpty() ? std::nullopt : std::optional(staffRoleLabel(texts, record.roles.first()));
    // Without a school address the general one stands in, so both address fields then hold the
    // same value.
    const std::optional<QString> schoolEmail = record.schoolEmail ? record.schoolEmail : record.email;
    const StaffSignUpDetails details {
        record.fullName, record.staffCode, schoolEmail, record.email, record.phone, record.department, roleLabel};
    auto* print = new QToolButton;
    print->setObjectName(u"staffSignUpPrint"_s);
    print->setIcon(theme::Icon::icon(u"print"_s));
    widgets::bindToolTip(print, &widgets::UiTexts::staffRecordPrint);
    print->setAutoRaise(true);
    auto* section = new StaffSection(texts.staffDetailSignUpSection(), print, parent);
    section->setObjectName(u"staffSignUpSection"_s);
    // The details are captured by copy because the record reference may be gone by the time of a
    // click. Using the section as context ends the connection with it.
    QObject::connect(print, &QToolButton::clicked, section,
        [section, details] { async::run(printStaffCredentials(section, details), u"staff sign-up print"_s); });
    section->body()->addWidget(new StaffCredentialsBlock(details, false, section));
    return section;
}

} // namespace quillora::staff
