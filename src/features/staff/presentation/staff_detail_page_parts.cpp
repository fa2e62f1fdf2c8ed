/*
 * Turns stored staff values into display text, works out from roles what a viewer may do with a
 * record, and builds the cards and rows that show it. The layout functions take cards that were
 * created elsewhere, move them under a scrolling page and so pass their ownership to that page.
 * Nothing here reads or writes stored data: the callers pass in the roles, the record and the
 * translated texts.
 */
#include "features/staff/presentation/staff_detail_page_parts.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/kit.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/domain/staff_permissions.h"
#include "l10n/app_localizations.h"
#include "quillora_domain/staff/staff_roles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

// An empty optional equals neither code, so a missing status falls through to the last line just
// as an unknown one does.
QString staffStatusLabel(const l10n::AppLocalizations& texts, const std::optional<QString>& status)
{
    if (status == u"suspended"_s)
        return texts.staffStatusSuspended();
    if (status == u"terminated"_s)
        return texts.staffStatusTerminated();
    return texts.staffStatusActive();
}

QString employmentTypeLabel(const l10n::AppLocalizations& texts, const std::optional<QString>& type)
{
    if (type == u"full_time"_s)
        return texts.staffEmploymentFullTime();
    if (type == u"part_time"_s)
        return texts.staffEmploymentPartTime();
    if (type == u"contract"_s)
        return texts.staffEmploymentContract();
    if (type == u"support"_s)
        return texts.staffEmploymentSupport();
    return u"-"_s;
}

// Formats with exactly three decimals first and then trims. In an English locale 1250.5 becomes
// "1,250.500" and then "1,250.5", while 1200 becomes "1,200.000", "1,200." and finally "1,200".
QString salaryText(double amount, const QLocale& locale)
{
    QString text = locale.toString(amount, 'f', 3);
    const QString point = locale.decimalPoint();
    // Trimming is tied to the decimal point so that zeros of the whole part survive; the loop
    // stops at the point at the latest.
    if (text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

StaffRecordOffers staffRecordOffers(const QStringList& myRoles, bool proprietorIsSeparate,
    const std::optional<QString>& myPersonId, const StaffDetail& record, bool databaseReady)
{
    namespace roles = domain::staff;
    StaffRecordOffers offers;
    // Viewing is the gate for everything else: without it the struct goes back with each flag
    // false and no grantable roles.
    offers.canView = auth::canViewStaffRecord(myRoles, record.roles);
    if (!offers.canView)
        return offers;
    offers.canEdit = auth::canAdministerStaff(myRoles, proprietorIsSeparate)
        && auth::canEditStaffRecord(myRoles, record.id, record.roles, myPersonId);
    offers.grantable = auth::grantableRolesFor(myRoles, proprietorIsSeparate);
    // A viewer who may not edit the person but may grant some role still gets the editor, which
    // then shows only the role part.
    offers.offerEdit = databaseReady && (offers.canEdit || !offers.grantable.isEmpty());
    offers.canRemove = offers.canEdit && auth::canDeleteStaffRecord(myRoles);
    offers.showPay = auth::canSeeStaffPay(myRoles);
    const bool head = roles::holdsAny(myRoles, roles::headRoles());
    // One matching role is enough, so a record with an ordinary role and a pay role is guarded
    // too.
    const bool guarded
        = roles::holdsAny(record.roles, roles::headRoles()) || roles::holdsAny(record.roles, roles::payRoles());
    offers.offerReset = auth::mayResetPasswords(myRoles) && record.hasLogin && !record.removed()
        && (!myPersonId || record.id != *myPersonId) && (!guarded || head);
    return offers;
}

StaffSection::StaffSection(const QString& title, QWidget* trailing, QWidget* parent)
    : QFrame(parent)
{
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* label = widgets::makeLabel(title, theme::TextStyle::titleMedium, this);
    label->setObjectName(u"staffSectionTitle"_s);
    head->addWidget(label, 1);
    // The trailing widget may arrive without a parent; the card adopts it here and deletes it with
    // itself.
    if (trailing) {
        trailing->setParent(this);
        head->addWidget(trailing);
    }
    column->addLayout(head);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    column->addLayout(m_body);
}

QWidget* staffInfoRow(const QString& label, const QString& value, bool compact, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(u"staffInfoRow"_s);
    row->setProperty("label", label);
    // The two layout classes are different pointer types, so one branch is cast to their common
    // base for the conditional to compile.
    QBoxLayout* layout = compact ? static_cast<QBoxLayout*>(new QVBoxLayout(row)) : new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(compact ? 2 : 12);
    auto* name = widgets::makeLabel(label, theme::TextStyle::bodySmall, row);
    widgets::setTone(name, widgets::Tone::muted);
    // A fixed label width lines up the values of rows stacked in one card.
    if (!compact)
        name->setFixedWidth(160);
    auto* shown = widgets::makeLabel(value, theme::TextStyle::bodyMedium, row);
    shown->setObjectName(u"staffInfoValue"_s);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setWordWrap(true);
    layout->addWidget(name);
    layout->addWidget(shown, 1);
    return row;
}

namespace {

// Installs the layout of the page, so the page must not have one yet. The returned column belongs
// to the inner, width-limited widget, which callers reach through parentWidget() to parent their
// cards.
QVBoxLayout* scrollingColumn(QWidget* page, int maxWidth)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(page);
    area->setObjectName(u"staffDetailScroll"_s);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    outer->addWidget(area);
    auto* content = new QWidget(area);
    area->setWidget(content);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(16, 16, 16, 16);
    auto* inner = new QWidget(content);
    inner->setMaximumWidth(maxWidth);
    centre->addWidget(inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    return column;
}

// Returns a layout without a parent; the caller must add it to another layout, which then owns it.
QVBoxLayout* stackOf(const QList<QWidget*>& cards, QWidget* parent)
{
    auto* stack = new QVBoxLayout;
    stack->setSpacing(16);
    for (QWidget* card : cards) {
        card->setParent(parent);
        stack->addWidget(card);
    }
    // Keeps the cards at the top when the neighbouring column is taller.
    stack->addStretch(1);
    return stack;
}

} // namespace

void fillStaffDetailWide(QWidget* page, QWidget* header, const QList<QWidget*>& left, const QList<QWidget*>& right)
{
    QVBoxLayout* column = scrollingColumn(page, 1240);
    QWidget* inner = column->parentWidget();
    header->setParent(inner);
    column->addWidget(header);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    // The stretch factors share what the spacing leaves: at 1240 wide, 1224 remain, giving 510 and
    // 714 if the cards' minimum widths allow it.
    columns->addLayout(stackOf(left, inner), 5);
    columns->addLayout(stackOf(right, inner), 7);
    column->addLayout(columns);
    column->addStretch(1);
}

void fillStaffDetailMobile(QWidget* page, QWidget* header, const QList<QWidget*>& cards)
{
    QVBoxLayout* column = scrollingColumn(page, 1240);
    QWidget* inner = column->parentWidget();
    header->setParent(inner);
    column->addWidget(header);
    for (QWidget* card : cards) {
        card->setParent(inner);
        column->addWidget(card);
    }
    column->addStretch(1);
}

} // namespace quillora::staff
