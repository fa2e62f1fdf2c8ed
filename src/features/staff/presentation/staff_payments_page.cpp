/*
 * Runs the staff payments page, from live lists to the steps a user may take. The constructor
 * watches the roles, the acting person, the refused steps and the active school; a new school
 * makes follow() drop the old lists and watch new ones. render() rebuilds the whole body from the
 * values kept in members, while renderSections() and renderStaff() refill only the payment or the
 * staff part when their list changes. The steps request(), decide() and markPaid() run as
 * coroutines that write through the repository and leave the redrawing to the watched lists.
 */
#include "features/staff/presentation/staff_payments_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/domain/role_names.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/presentation/school_print.h"
#include "features/staff/presentation/staff_payment_providers.h"
#include "features/staff/presentation/staff_payment_sheets.h"
#include "features/staff/presentation/staff_payment_tiles.h"
#include "quillora_domain/staff/staff_payment_steps.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

namespace steps = domain::staff;

// These codes are matched against the payments' stored status, so they are not texts to translate;
// statusLabel() gives the words shown.
const QString requested = u"requested"_s;
const QString approved = u"approved"_s;
const QString paid = u"paid"_s;

QWidget* thinProgress(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(u"payLoading"_s);
    // A range of 0 to 0 makes Qt show a busy bar without a percentage, as the length of the wait
    // is unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(2);
    return bar;
}

QLabel* errorText(const QString& message, QWidget* parent)
{
    auto* label = widgets::makeLabel(message, theme::TextStyle::bodyMedium, parent);
    label->setObjectName(u"payError"_s);
    label->setWordWrap(true);
    widgets::setTone(label, widgets::Tone::error);
    return label;
}

QLabel* titleLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::titleMedium, parent);
    label->setObjectName(name);
    return label;
}

QString tileTitle(const StaffPayment& payment)
{
    return payment.name + u"  ·  "_s + moneyText(payment.amount);
}

// A status other than the three tested, an empty one included, reads as requested.
QString statusLabel(const QString& status)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    if (status == u"approved")
        return texts.staffPayStatusApproved();
    if (status == u"rejected")
        return texts.staffPaymentRejected();
    if (status == u"paid")
        return texts.staffPayPaid();
    return texts.staffPayStatusRequested();
}

// Takes what follows the last hyphen: "AB-STF-0042" gives "0042". A code without a hyphen comes
// back whole.
QString shortCode(const QString& code)
{
    return code.section(u'-', -1);
}

QList<widgets::TableColumn<PayStaffMember>> payColumns()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    using Row = PayStaffMember;
    auto name = widgets::textColumn<Row>(
        texts.staffPayColName(), [](const Row& row) { return row.name; }, {.flex = 3, .primary = true});
    widgets::TableColumn<Row> code {
        texts.staffPayColCode(), {}, [](const Row& row) { return row.code ? shortCode(*row.code) : QString(); }};
    // The look carries the whole code, or "-" where there is none, whereas the column's text
    // function above gives only the part after the last hyphen, or an empty text.
    code.look = [](const Row& row) { return widgets::TableCell::plain(row.code.value_or(u"-"_s)); };
    code.hideOnCompact = true;
    code.minWidth = 100;
    // The job title, else the roles by their names in the language shown.
    auto title = widgets::textColumn<Row>(texts.staffPayColRoleTitle(),
        [](const Row& row) {
            if (row.title)
                return *row.title;
            QStringList names;
            for (const QString& role : row.roles)
                names << auth::listedRoleText(widgets::uiTexts(), role);
            return names.isEmpty() ? u"-"_s : names.join(u", "_s);
        },
        {.flex = 2});
    // Sorts by the number behind the text, since as text 1000 would come before 900.
    auto salary
        = widgets::textColumn<Row>(texts.staffPayColSalary(), [](const Row& row) { return moneyText(row.salary); },
            {.minWidth = 120, .numeric = true, .sortKey = [](const Row& row) { return QVariant(row.salary); }});
    return {name, code, title, salary};
}

QList<widgets::TableColumn<StaffPayment>> paidColumns()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    using Row = StaffPayment;
    return {
        widgets::textColumn<Row>(
            texts.navStaff(), [](const Row& row) { return row.name; }, {.flex = 3, .primary = true}),
        widgets::textColumn<Row>(texts.staffPayPeriodLabel(), [](const Row& row) { return row.period; }, {.flex = 2}),
        widgets::textColumn<Row>(texts.staffPayMethodLabel(),
            [](const Row& row) { return row.method.value_or(u"-"_s); }, {.hideOnCompact = true}),
        widgets::textColumn<Row>(texts.staffPayAmountLabel(), [](const Row& row) { return moneyText(row.amount); },
            {.minWidth = 120, .numeric = true, .sortKey = [](const Row& row) { return QVariant(row.amount); }}),
    };
}

} // namespace

// A count of 3 turns "Paid" into "Paid (3)"; a count of 0 leaves the label bare.
QString sectionTitle(const QString& label, int count)
{
    return count > 0 ? label + u" ("_s + QString::number(count) + u")"_s : label;
}

// The roles are watched before the school, whose handler draws the first body through follow(). As
// long as there is no body, the roles handler only stores its value, and that first drawing reads
// it.
StaffPaymentsPage::StaffPaymentsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"staffPaymentsPage"_s);
    m_column = widgets::fillWithPageColumn(this, 1160);
    m_column->setSpacing(16);
    m_column->addStretch(1);
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        // Equal roles need no redraw, because the buttons, hint and tap handler depend on nothing
        // else that this watch delivers.
        if (roles == m_roles && m_body)
            return;
        m_roles = roles;
        if (m_body)
            render();
    });
    state::watch(this, auth::currentPersonIdProvider, [this](const state::AsyncValue<std::optional<QString>>& person) {
        // While the person is loading or unknown there is no actor, and the steps pass that on as
        // none. They read m_actor at the moment of writing, so a person who arrives while a sheet
        // is open still counts.
        m_actor = person.hasValue() ? person.value() : std::nullopt;
    });
    state::watch(this, refusedPaymentStepsProvider, [this](const state::AsyncValue<QList<RefusedPaymentStep>>& rows) {
        if (rows.hasValue())
            heardRefusals(rows.value());
    });
    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        // The body is tested too because the first value may be "no school", which equals the
        // initial m_schoolId. Without that test the page would stay blank instead of showing its
        // no-school message.
        if (schoolId == m_schoolId && m_body)
            return;
        m_schoolId = schoolId;
        follow();
    });
    // Drawn again in each new interface language.
    widgets::followLanguage(this, [this, first = true]() mutable {
        // std::exchange hands back the old flag while clearing it, so the first call does nothing
        // and later ones rebuild the body. The rebuild is needed for the many texts that were put
        // in as plain strings.
        if (!std::exchange(first, false))
            render();
    });
}

StaffPaymentsPage::~StaffPaymentsPage() = default;

// Measures the window rather than the page, so space taken by other parts of the window does not
// count. 599 is narrow, 600 is not.
bool StaffPaymentsPage::narrow() const
{
    return (window() ? window()->width() : width()) < 600;
}

void StaffPaymentsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the limit is crossed, since tiles choose card or row when they are made.
    // render() stores the new m_narrow, so further resizes on the same side do nothing.
    if (narrow() != m_narrow && m_body) {
        render();
    }
}

// Moves the page to the current school. The order matters: the old watches go first so that they
// can deliver nothing more, then the kept values are cleared, so render() shows the loading state
// and not the former school's payments. The new watches start last, when there are widgets to
// fill.
void StaffPaymentsPage::follow()
{
    delete m_paymentsWatch;
    delete m_staffWatch;
    m_paymentsWatch = nullptr;
    m_staffWatch = nullptr;
    m_payments = {};
    m_staff = {};
    render();
    // Without a school there is nothing to watch, and render() has already shown the message for
    // that.
    if (!m_schoolId)
        return;
    m_paymentsWatch = state::watch(
        this, staffPaymentsProvider(*m_schoolId), [this](const state::AsyncValue<QList<StaffPayment>>& payments) {
            m_payments = payments;
            renderSections();
        });
    m_staffWatch = state::watch(
        this, payStaffProvider(*m_schoolId), [this](const state::AsyncValue<QList<PayStaffMember>>& staff) {
            m_staff = staff;
            renderStaff();
        });
}

// Replaces the whole body, using the current school, roles, width and language. It fetches
// nothing: the lists are drawn again from m_payments and m_staff, so it can be called at any time
// after the constructor has set up m_column.
void StaffPaymentsPage::render()
{
    widgets::retireWidget(m_body);
    // These pointers lead into the body just retired. They must be null before the early return
    // for a missing school, because renderSections() and renderStaff() take null to mean that
    // there is nothing to fill.
    m_summary = m_sections = m_staffState = m_paidSection = nullptr;
    m_staffHint = m_paidTitle = nullptr;
    m_staffTable = nullptr;
    m_paidTable = nullptr;
    m_narrow = narrow();
    const int margin = m_narrow ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"payBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_body = body;
    // Position 0 puts the body before the stretch added in the constructor, which keeps short
    // content at the top.
    m_column->insertWidget(0, body);
    if (!m_schoolId) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::staffPayNoActiveSchool, theme::TextStyle::bodyLarge, body);
        none->setObjectName(u"payNoSchool"_s);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    column->addWidget(new widgets::PageHeader(
        {&widgets::UiTexts::staffPayOperations, &widgets::UiTexts::staffPayTitle, u"payments"_s}, {}, body));
    // The summary and the sections are holders that start empty. renderSections() swaps what is
    // inside them, so a new payments list leaves the header and the staff table in place.
    m_summary = new QWidget(body);
    new QVBoxLayout(m_summary);
    m_summary->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_summary);
    m_sections = new QWidget(body);
    new QVBoxLayout(m_sections);
    m_sections->layout()->setContentsMargins(0, 0, 0, 0);
    m_sections->layout()->setSpacing(8);
    column->addWidget(m_sections);

    auto* staffSection = new QWidget(body);
    staffSection->setObjectName(u"payStaffSection"_s);
    auto* staffColumn = new QVBoxLayout(staffSection);
    staffColumn->setContentsMargins(0, 0, 0, 0);
    staffColumn->setSpacing(8);
    staffColumn->addWidget(titleLabel(texts.navStaff(), u"paySectionStaff"_s, staffSection));
    // Chooses the hint by the same rule that renderStaff() uses for the tap handler, so the text
    // invites a tap only where a tap works.
    const bool mayRequest = steps::mayRequestStaffPayment(m_roles);
    m_staffHint = widgets::makeLabel(mayRequest ? texts.staffPayRequestHint() : texts.staffPayViewHint(),
        theme::TextStyle::bodyMedium, staffSection);
    m_staffHint->setObjectName(u"payStaffHint"_s);
    m_staffHint->setWordWrap(true);
    widgets::setTone(m_staffHint, widgets::Tone::muted);
    staffColumn->addWidget(m_staffHint);
    m_staffTable = new widgets::PaginatedTable<PayStaffMember>({}, staffSection);
    m_staffTable->setObjectName(u"payStaffTable"_s);
    staffColumn->addWidget(m_staffTable);
    column->addWidget(staffSection);

    m_paidSection = new QWidget(body);
    m_paidSection->setObjectName(u"payPaidSection"_s);
    auto* paidColumn = new QVBoxLayout(m_paidSection);
    paidColumn->setContentsMargins(0, 24, 0, 0);
    paidColumn->setSpacing(8);
    m_paidTitle = titleLabel({}, u"paySectionPaid"_s, m_paidSection);
    paidColumn->addWidget(m_paidTitle);
    m_paidTable = new widgets::PaginatedTable<StaffPayment>({}, m_paidSection);
    m_paidTable->setObjectName(u"payPaidTable"_s);
    paidColumn->addWidget(m_paidTable);
    column->addWidget(m_paidSection);
    // Fills the new widgets at once from the kept values; waiting for the next delivery would
    // leave them empty until a list happened to change.
    renderSections();
    renderStaff();
}

// Redraws what depends on the payments: the summary cards, the tiles awaiting a step and the paid
// table. Called for each payments value and at the end of render().
void StaffPaymentsPage::renderSections()
{
    if (!m_summary)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    for (QWidget* holder : {m_summary, m_sections}) {
        // Deleting a layout item does not delete its widget, so the widget is retired separately.
        // Spacings are items without a widget.
        while (QLayoutItem* item = holder->layout()->takeAt(0)) {
            if (QWidget* gone = item->widget())
                widgets::retireWidget(gone);
            delete item;
        }
    }
    // The value is tested first, so the error or the busy bar appears only when there is no list
    // to show. The parts below are hidden meanwhile, as they would hold nothing.
    if (!m_payments.hasValue()) {
        m_summary->layout()->addWidget(m_payments.hasError()
                ? static_cast<QWidget*>(errorText(m_payments.errorMessage(), m_summary))
                : thinProgress(m_summary));
        m_sections->hide();
        m_paidSection->hide();
        return;
    }
    const QList<StaffPayment>& payments = m_payments.value();
    // Each card sums one status over the full list. Payments with another status, such as rejected
    // ones, appear in no card.
    const auto summary = [&](const QString& name, const QString& label, const QString& status, QColor accent) {
        const PaymentTotal total = totalOf(payments, status);
        return PaymentSummary {name, label, moneyText(total.amount), texts.staffPayPaymentCount(total.count), accent};
    };
    m_summary->layout()->addWidget(new PaymentSummaryCards(
        {summary(u"paySummaryRequested"_s, texts.staffPayAwaitingApproval(), requested, QColor(0xF5, 0x7C, 0x00)),
            summary(u"paySummaryApproved"_s, texts.staffPayApprovedToPay(), approved, QColor(0x19, 0x76, 0xD2)),
            summary(u"paySummaryPaid"_s, texts.staffPayPaid(), paid, QColor(0x2E, 0x7D, 0x32))},
        m_summary));

    m_sections->show();
    auto* sections = static_cast<QVBoxLayout*>(m_sections->layout());
    const bool mayApprove = steps::mayApproveStaffPayment(m_roles);
    const bool mayPay = steps::mayPayStaffPayment(m_roles);
    // The handlers below hold a guarded pointer to the page and their own copy of the payment. A
    // reference would not do, as the list in m_payments is replaced when the next value arrives.
    const QPointer<StaffPaymentsPage> self(this);
    const QList<StaffPayment> pending = withStatus(payments, requested);
    if (!pending.isEmpty()) {
        sections->addWidget(titleLabel(
            sectionTitle(texts.staffPayAwaitingApproval(), int(pending.size())), u"paySectionPending"_s, m_sections));
        for (const StaffPayment& payment : pending) {
            // Left empty for users who may not approve, which makes the tile show its stage chip
            // instead of buttons.
            QList<PaymentTileAction> actions;
            if (mayApprove) {
                actions << PaymentTileAction {texts.staffPayReject(), u"payReject"_s, {}, false, [self, payment] {
                                                  if (self)
                                                      self->decide(payment, false);
                                              }};
                actions << PaymentTileAction {texts.staffPayApprove(), u"payApprove"_s, {}, true, [self, payment] {
                                                  if (self)
                                                      self->decide(payment, true);
                                              }};
            }
            auto* tile = new PaymentTile(tileTitle(payment),
                payment.period.isEmpty() ? texts.staffPayStatusRequested() : payment.period, actions,
                texts.staffPayAwaitingPrincipal(), m_narrow, m_sections);
            tile->setObjectName(u"payPendingTile"_s);
            tile->setProperty("paymentId", payment.id);
            sections->addWidget(tile);
        }
        sections->addSpacing(24);
    }
    const QList<StaffPayment> ready = withStatus(payments, approved);
    if (!ready.isEmpty()) {
        sections->addWidget(titleLabel(
            sectionTitle(texts.staffPayApprovedReadyToPay(), int(ready.size())), u"paySectionApproved"_s, m_sections));
        for (const StaffPayment& payment : ready) {
            QList<PaymentTileAction> actions;
            if (mayPay)
                actions << PaymentTileAction {
                    texts.staffPayMarkPaid(), u"payMarkPaid"_s, u"payments"_s, true, [self, payment] {
                        if (self)
                            self->markPaid(payment);
                    }};
            auto* tile = new PaymentTile(tileTitle(payment),
                payment.period.isEmpty() ? texts.staffPayStatusApproved() : payment.period, actions,
                texts.staffPayStatusApproved(), m_narrow, m_sections);
            tile->setObjectName(u"payApprovedTile"_s);
            tile->setProperty("paymentId", payment.id);
            sections->addWidget(tile);
        }
        sections->addSpacing(24);
    }
    // Hides the holder when neither group has tiles, so the column does not keep spacing around an
    // empty widget.
    if (pending.isEmpty() && ready.isEmpty())
        m_sections->hide();

    const QList<StaffPayment> done = withStatus(payments, paid);
    m_paidSection->setVisible(!done.isEmpty());
    m_paidTitle->setText(sectionTitle(texts.staffPayRecentPayments(), int(done.size())));
    widgets::PaginatedTable<StaffPayment>::Fields fields;
    fields.rows = done;
    fields.columns = paidColumns();
    fields.pageSize = 10;
    try {
        // m_schoolId has a value here: m_summary is set only after render() has passed its check
        // for a school, and a change of school goes through follow(), which renders anew.
        fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), *m_schoolId, texts.staffPayRecentPayments());
    } catch (const std::exception& error) {
        // Without the school's print settings (no session yet) the table is not offered for printing.
        qWarning("staff pay: %s", error.what());
    }
    m_paidTable->setFields(std::move(fields));
}

// Fills the staff table, or shows a busy bar or the error in its place. Also called at the end of
// render(), so new roles reach the tap handler.
void StaffPaymentsPage::renderStaff()
{
    if (!m_staffTable)
        return;
    widgets::retireWidget(m_staffState);
    const bool ready = m_staff.hasValue();
    m_staffTable->setVisible(ready);
    if (!ready) {
        auto* holder = m_staffTable->parentWidget();
        m_staffState = m_staff.hasError() ? static_cast<QWidget*>(errorText(m_staff.errorMessage(), holder))
                                          : thinProgress(holder);
        // The section's column holds the title at 0 and the hint at 1, so 2 puts this widget under
        // the hint, where the hidden table stood. A widget added above the table would change that
        // number.
        static_cast<QVBoxLayout*>(holder->layout())->insertWidget(2, m_staffState);
        return;
    }
    const widgets::UiTexts& texts = widgets::uiTexts();
    widgets::PaginatedTable<PayStaffMember>::Fields fields;
    fields.rows = m_staff.value();
    fields.columns = payColumns();
    fields.pageSize = 25;
    try {
        fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), *m_schoolId, texts.staffPayTitle());
    } catch (const std::exception& error) {
        // Without the school's print settings (no session yet) the table is not offered for printing.
        qWarning("staff pay: %s", error.what());
    }
    // Rows get a tap handler only for users who may request a payment; for others the table is
    // just a list.
    if (steps::mayRequestStaffPayment(m_roles)) {
        const QPointer<StaffPaymentsPage> self(this);
        fields.onTap = [self](const PayStaffMember& member) {
            if (self)
                self->request(member);
        };
    }
    m_staffTable->setFields(std::move(fields));
}

void StaffPaymentsPage::request(const PayStaffMember& member)
{
    // Asked again at the tap, since school or roles may have changed after the row was drawn.
    if (!m_schoolId || !steps::mayRequestStaffPayment(m_roles))
        return;
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine. Captures would live in the temporary lambda, which is gone once this statement
    // ends, while the coroutine may still be waiting for the sheet.
    async::run(
        [](QPointer<StaffPaymentsPage> self, QString schoolId, PayStaffMember member) -> QCoro::Task<> {
            // A salary of 0 or less leaves the field empty instead of suggesting an amount that
            // requestedAmount() would turn down.
            const QString prefilled = member.salary > 0 ? plainAmount(member.salary) : QString();
            const auto input = co_await askPaymentRequest(self, member.name, prefilled);
            // The page may have been destroyed while the sheet was open, so self is tested before
            // its members are used.
            if (!self || !input)
                co_return;
            // The sheet returns the text as typed, so this is where it is checked. An amount such
            // as "0" or "abc" ends the step with nothing written.
            const std::optional<double> amount = requestedAmount(input->amount);
            if (!amount)
                co_return;
            const auto repository = state::scopeFor(self).read(staffPaymentRepositoryProvider);
            co_await repository->request(schoolId, member.id, *amount, input->period, input->note, self->m_actor);
            // A second test, because the page may also go away during the write. The request
            // itself is complete by then, and only the message is left out.
            if (self)
                widgets::showTransientMessage(self, widgets::uiTexts().staffPayRequestedSnack());
        }(QPointer<StaffPaymentsPage>(this), *m_schoolId, member),
        u"staff pay"_s);
}

// Approves or rejects a requested payment without a sheet. A successful move shows no message, as
// the watched list redraws the tiles; a false answer from the repository is told to the user
// through tellRefused().
void StaffPaymentsPage::decide(const StaffPayment& payment, bool approve)
{
    if (!steps::mayApproveStaffPayment(m_roles))
        return;
    async::run(
        [](QPointer<StaffPaymentsPage> self, StaffPayment payment, bool approve) -> QCoro::Task<> {
            const auto repository = state::scopeFor(self).read(staffPaymentRepositoryProvider);
            const bool moved = co_await repository->decide(payment.id, approve, self->m_actor);
            // The empty status makes tellRefused() look up the payment's status in the list the
            // page holds.
            if (self && !moved)
                self->tellRefused(payment.id, {});
        }(QPointer<StaffPaymentsPage>(this), payment, approve),
        u"staff pay"_s);
}

// Records an approved payment as paid after asking for method and reference. The amount is passed
// as finished text because the sheet only displays it; a refused move is told as in decide().
void StaffPaymentsPage::markPaid(const StaffPayment& payment)
{
    if (!steps::mayPayStaffPayment(m_roles))
        return;
    async::run(
        [](QPointer<StaffPaymentsPage> self, StaffPayment payment) -> QCoro::Task<> {
            const auto input = co_await askPaymentRecord(self, payment.name, moneyText(payment.amount));
            if (!self || !input)
                co_return;
            const auto repository = state::scopeFor(self).read(staffPaymentRepositoryProvider);
            const bool moved
                = co_await repository->markPaid(payment.id, input->method, input->reference, self->m_actor);
            if (self && !moved)
                self->tellRefused(payment.id, {});
        }(QPointer<StaffPaymentsPage>(this), payment),
        u"staff pay"_s);
}

// Tells the user about a refused step that arrived while the page was open. Each call gets the
// full list, so it is compared with the keys of the previous one, and at most one message is shown
// per call: the first unseen refusal in list order.
void StaffPaymentsPage::heardRefusals(const QList<RefusedPaymentStep>& refusals)
{
    QSet<QString> keys;
    const RefusedPaymentStep* newest = nullptr;
    for (const RefusedPaymentStep& refusal : refusals) {
        // The time is part of the key so that a second refusal of the same payment counts as new:
        // with "p1|10:00" known, "p1|10:05" is still told.
        const QString key = refusal.paymentId + u'|' + refusal.at;
        keys.insert(key);
        if (!newest && m_knownRefusals && !m_knownRefusals->contains(key))
            newest = &refusal;
    }
    // Those recorded before the page opened are the sync banner's to tell.
    const bool first = !m_knownRefusals;
    // Stored even for the first list, which is only remembered. An empty set differs from no set:
    // after an empty first list, the next refusal is told.
    m_knownRefusals = keys;
    if (!first && newest)
        tellRefused(newest->paymentId, newest->status);
}

// Shows which payment was refused and where it stands now. The status passed in wins; when it is
// empty, the one in the page's list is used, so a payment listed as "approved" is reported with
// that label.
void StaffPaymentsPage::tellRefused(const QString& paymentId, const QString& status)
{
    // Used when the payment is not in the list, or no list has arrived yet, so the message still
    // has a subject.
    QString name = u"Staff"_s;
    QString now = status;
    if (const QList<StaffPayment>* payments = m_payments.valueOrNull()) {
        for (const StaffPayment& payment : *payments) {
            if (payment.id != paymentId)
                continue;
            name = payment.name;
            if (now.isEmpty())
                now = payment.status;
        }
    }
    widgets::showTransientMessage(this, widgets::uiTexts().staffPaymentStepRefused(name, statusLabel(now)));
}

} // namespace quillora::staff
