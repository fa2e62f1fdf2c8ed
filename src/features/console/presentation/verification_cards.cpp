// The cards of the verification queue: a school with its details, documents and decisions, an organisation with
// its review actions.
#include "core/widgets/chip.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"
#include "features/console/presentation/delete_permanently.h"
#include "features/console/presentation/platform_frame.h"
#include "features/console/presentation/verification_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::console {

namespace {

// rowText() answers a missing column and an empty text alike, so both get the replacement.
QString cardValueOr(const QJsonObject& row, const QString& column, const QString& missing)
{
    const QString value = rowText(row, column);
    return value.isEmpty() ? missing : value;
}

// Builds the part both kinds of card share, the frame and its head row, and returns the card. The
// column comes back through `layout`, which must not be null, so that the caller can add its lines
// below the head.
QFrame* newVerificationCard(const QString& name, QWidget* trailing, QWidget* parent, QVBoxLayout** layout)
{
    auto* card = new QFrame(parent);
    card->setProperty("card", true);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* title = widgets::makeLabel(name, theme::TextStyle::titleMedium, card);
    title->setObjectName(u"platformCardName"_s);
    title->setWordWrap(true);
    // The stretch gives the name the free width and keeps the trailing widget at the right edge.
    head->addWidget(title, 1);
    if (trailing)
        head->addWidget(trailing, 0, Qt::AlignTop);
    // Joining the card's layout also makes the card the parent of `trailing`, which the callers
    // create without one.
    column->addLayout(head);
    *layout = column;
    return card;
}

QLabel* smallCardLine(const QString& text, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodySmall, parent);
    label->setWordWrap(true);
    // Muted is only the starting tone: documentsRow() sets the error tone over it.
    widgets::setTone(label, widgets::Tone::muted);
    return label;
}

QPushButton* cardAction(const widgets::ShownText& text, widgets::ButtonVariant variant, const QString& name,
    QWidget* parent, std::function<void()> run)
{
    auto* button = widgets::makeButton(text, variant, parent);
    button->setObjectName(name);
    // The button is also the connection's context, so `run` and what it captured are released with
    // the button.
    QObject::connect(button, &QPushButton::clicked, button, std::move(run));
    return button;
}

// The actions' row, at the end of the card, wrapping 8 apart and 4 between lines.
widgets::WrapLayout* addActionsRow(QFrame* card, QVBoxLayout* column)
{
    auto* holder = new QWidget(card);
    auto* wrap = new widgets::WrapLayout(holder, 8, 4);
    wrap->setContentsMargins(0, 4, 0, 0);
    // The holder is added even if no action follows, as for a monitor who is not a super admin.
    column->addWidget(holder, 0, Qt::AlignRight);
    return wrap;
}

} // namespace

// Builds the card from one row: the head with its status chip, the detail lines, the documents,
// then the buttons schoolCardActions() allows. A click calls a method of the page and passes its
// result to runAction() with a label naming the action. The buttons are settled while the card is
// built, so a new status shows only on a card built anew.
QWidget* PlatformVerificationPage::schoolCard(const QJsonObject& school, QWidget* parent)
{
    const QString id = rowText(school, u"id"_s);
    const QString name = rowText(school, u"name"_s);
    // The chip and the buttons both use this one value, so a school without a status reads
    // "unverified" and is offered what that status allows.
    const QString status = schoolStatusOf(school);
    QVBoxLayout* column = nullptr;
    QFrame* card = newVerificationCard(name, makeStatusChip(status), parent, &column);
    card->setObjectName(u"platformSchoolCard"_s);
    card->setProperty("schoolId", id);
    column->addWidget(smallCardLine(placeLine(school), card));
    column->addWidget(smallCardLine(u"Owner: "_s + cardValueOr(school, u"owner_name"_s, u"-"_s) + u"  ·  Reg: "_s
            + cardValueOr(school, u"registration_number"_s, u"-"_s),
        card));
    column->addWidget(smallCardLine(u"Principal: "_s + cardValueOr(school, u"principal_name"_s, u"-"_s) + u"  ·  "_s
            + cardValueOr(school, u"principal_phone"_s, u"-"_s),
        card));
    column->addWidget(documentsRow(id, card));

    const SchoolCardActions actions = schoolCardActions(status, m_role, m_superAdmin);
    widgets::WrapLayout* row = addActionsRow(card, column);
    // The handlers below capture copies of the id, the name or the row, because the `school`
    // reference may no longer be valid when a button is clicked.
    const QPointer<PlatformVerificationPage> self(this);
    if (actions.revoke)
        row->addWidget(cardAction(u"Revoke"_s, widgets::ButtonVariant::destructive, u"platformRevoke"_s, card,
            [self, id, name] { self->runAction(self->revokeSchool(id, name), u"school revoke"_s); }));
    if (actions.reject)
        row->addWidget(cardAction(&widgets::UiTexts::platformActionReject, widgets::ButtonVariant::text,
            u"platformReject"_s, card, [self, id] { self->runAction(self->rejectSchool(id), u"school reject"_s); }));
    // A pending school gets Reject and then "Approve"; a rejected one gets "Verify" alone.
    if (actions.verify)
        row->addWidget(cardAction(actions.verifyReadsApprove ? u"Approve"_s : u"Verify"_s,
            widgets::ButtonVariant::filled, u"platformVerify"_s, card,
            [self, id] { self->runAction(self->verifySchool(id), u"school verify"_s); }));
    // Depends on the super admin flag alone, whatever the status. The whole row is captured
    // because deleteRecord() takes the row rather than an id.
    if (actions.remove)
        row->addWidget(new DeleteRowButton([self, school] {
            self->runAction(self->deleteRecord(school, PlatformDeleteKind::school), u"school delete"_s);
        }));
    return card;
}

// Follows the same steps as schoolCard(), but the head shows the organisation's type where a
// school has its status chip. The status itself is not shown; it only decides the buttons.
QWidget* PlatformVerificationPage::organizationCard(const QJsonObject& organization, QWidget* parent)
{
    const QString id = rowText(organization, u"id"_s);
    const QString name = rowText(organization, u"name"_s);
    auto* type = widgets::makeLabel(rowText(organization, u"type"_s), theme::TextStyle::labelMedium);
    type->setObjectName(u"platformOrgType"_s);
    QVBoxLayout* column = nullptr;
    QFrame* card = newVerificationCard(name, type, parent, &column);
    card->setObjectName(u"platformOrganizationCard"_s);
    card->setProperty("organizationId", id);
    column->addWidget(
        smallCardLine(rowText(organization, u"org_code"_s) + u"  ·  "_s + rowText(organization, u"location"_s), card));
    // Only the registration number is replaced by "-"; a missing address leaves the end of the
    // line empty.
    column->addWidget(smallCardLine(u"Reg: "_s + cardValueOr(organization, u"registration_number"_s, u"-"_s)
            + u"  ·  "_s + rowText(organization, u"contact_email"_s),
        card));
    // The text is optional, and testing it first avoids an empty line and its extra spacing.
    if (const QString bio = rowText(organization, u"bio"_s); !bio.isEmpty()) {
        column->addSpacing(4);
        column->addWidget(smallCardLine(bio, card));
    }
    // A missing status counts as "pending", so such an organisation is offered Reject and Approve,
    // unless the operator is a monitor.
    const OrganizationCardActions actions
        = organizationCardActions(organizationStatusOf(organization), m_role, m_superAdmin);
    widgets::WrapLayout* row = addActionsRow(card, column);
    const QPointer<PlatformVerificationPage> self(this);
    if (actions.suspend)
        row->addWidget(cardAction(u"Suspend"_s, widgets::ButtonVariant::destructive, u"platformSuspend"_s, card,
            [self, id, name] { self->runAction(self->suspendOrganization(id, name), u"organization suspend"_s); }));
    if (actions.reject)
        row->addWidget(
            cardAction(&widgets::UiTexts::platformActionReject, widgets::ButtonVariant::text, u"platformReject"_s, card,
                [self, id] { self->runAction(self->rejectOrganization(id), u"organization reject"_s); }));
    // For a suspended organisation this is the only review action, and so its way back.
    if (actions.approve)
        row->addWidget(
            cardAction(&widgets::UiTexts::platformActionApprove, widgets::ButtonVariant::filled, u"platformApprove"_s,
                card, [self, id] { self->runAction(self->approveOrganization(id), u"organization approve"_s); }));
    // Independent of status and review role, as on the school's card; the row is copied for
    // deleteRecord().
    if (actions.remove)
        row->addWidget(new DeleteRowButton([self, organization] {
            self->runAction(
                self->deleteRecord(organization, PlatformDeleteKind::organization), u"organization delete"_s);
        }));
    return card;
}

// Shows one school's part of the document read: an error line, a loading bar, a line saying there
// are none, or a chip for each document. m_documents is a single value for all schools, so while
// it loads or after it failed the cards all show the same bar or error.
QWidget* PlatformVerificationPage::documentsRow(const QString& schoolId, QWidget* parent)
{
    // Loading is tested along with the error here and with the value below, so a reload shows the
    // bar even if an earlier result is still held.
    if (m_documents.hasError() && !m_documents.isLoading()) {
        auto* error = smallCardLine(u"Docs error: "_s + m_documents.errorMessage(), parent);
        widgets::setTone(error, widgets::Tone::error);
        return error;
    }
    if (!m_documents.hasValue() || m_documents.isLoading()) {
        auto* bar = new QProgressBar(parent);
        // A range of 0 to 0 makes QProgressBar a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        return bar;
    }
    // The value can be read here because the returns above have dealt with its absence.
    // QMap::value() gives an empty list for an unknown id, so a school without an entry is shown
    // as having no documents.
    const QList<QJsonObject> documents = m_documents.value().value(schoolId);
    if (documents.isEmpty())
        return smallCardLine(u"No documents uploaded."_s, parent);
    auto* holder = new QWidget(parent);
    holder->setObjectName(u"platformDocuments"_s);
    auto* wrap = new widgets::WrapLayout(holder, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    const QPointer<PlatformVerificationPage> self(this);
    for (const QJsonObject& document : documents) {
        // Copied into the chip's handler, so each chip opens its own document.
        const QString path = rowText(document, u"storage_path"_s);
        // The label is the type code with spaces: "tax_form" reads "tax form".
        wrap->addWidget(new widgets::Chip({documentTypeLabel(document), u"description"_s,
            [self, path] {
                // A press after the page was destroyed does nothing.
                if (self)
                    self->runAction(self->viewDocument(path), u"school document"_s);
            },
            {}}));
    }
    return holder;
}

} // namespace quillora::console
