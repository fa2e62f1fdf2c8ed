#include "features/staff/presentation/staff_detail_page_sign_up.h"

#include "core/async/run.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "features/staff/domain/staff_role_label.h"
#include "features/staff/presentation/staff_detail_page_parts.h"

#include <QToolButton>
#include <QVBoxLayout>

// The sign-up block and its printed sheet come with the staff registration; until that part of the feature is
// in the build, the card lists the same details itself and offers no print.
#if __has_include("features/staff/presentation/staff_sign_up_block.h")
#include "features/staff/presentation/staff_sign_up_block.h"
#define QUILLORA_STAFF_SIGN_UP_BLOCK 1
#endif

using namespace Qt::StringLiterals;

namespace quillora::staff {

QWidget* staffSignUpSection(const StaffDetail& record, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const std::optional<QString> roleLabel
        = record.roles.isEmpty() ? std::nullopt : std::optional(staffRoleLabel(texts, record.roles.first()));
    const std::optional<QString> schoolEmail = record.schoolEmail ? record.schoolEmail : record.email;
#ifdef QUILLORA_STAFF_SIGN_UP_BLOCK
    const StaffSignUpDetails details {
        record.fullName, record.staffCode, schoolEmail, record.email, record.phone, record.department, roleLabel};
    auto* print = new QToolButton;
    print->setObjectName(u"staffSignUpPrint"_s);
    print->setIcon(theme::Icon::icon(u"print"_s));
    print->setToolTip(texts.staffRecordPrint());
    print->setAutoRaise(true);
    auto* section = new StaffSection(texts.staffDetailSignUpSection(), print, parent);
    section->setObjectName(u"staffSignUpSection"_s);
    QObject::connect(print, &QToolButton::clicked, section,
        [section, details] { async::run(printStaffCredentials(section, details), u"staff sign-up print"_s); });
    section->body()->addWidget(new StaffCredentialsBlock(details, false, section));
    return section;
#else
    auto* section = new StaffSection(texts.staffDetailSignUpSection(), nullptr, parent);
    section->setObjectName(u"staffSignUpSection"_s);
    const auto shown = [](const std::optional<QString>& value) {
        return value && !value->trimmed().isEmpty() ? value->trimmed() : u"-"_s;
    };
    section->body()->addWidget(staffInfoRow(texts.staffRecordName(), shown(record.fullName), false, section));
    section->body()->addWidget(staffInfoRow(texts.staffRecordCode(), shown(record.staffCode), false, section));
    section->body()->addWidget(staffInfoRow(texts.staffRecordEmail(), shown(schoolEmail), false, section));
    section->body()->addWidget(staffInfoRow(texts.staffPhoneLabel(), shown(record.phone), false, section));
    if (roleLabel)
        section->body()->addWidget(staffInfoRow(texts.staffColRoles(), *roleLabel, false, section));
    section->body()->addWidget(staffInfoRow(texts.staffRecordDepartment(), shown(record.department), false, section));
    return section;
#endif
}

} // namespace quillora::staff
