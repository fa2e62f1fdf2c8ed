/*
 * Shows an organisation its approval state and, once approved, its offers, with buttons to add one
 * or to look up a school's top results. The page watches the organisation row and hands its id to
 * showApproved(), which watches the offers under that id. Saving an OfferForm invalidates the same
 * offers provider, so the list behind the sheet is drawn again. OfferForm and TopStudentsList both
 * get their school picker through watchOpenSchools(). Work that waits for the backend runs in
 * coroutines that hold a QPointer to their widget and test it before touching the widget.
 */
#include "features/scholarships/presentation/org_programs_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/form_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/snack_bar.h"
#include "features/scholarships/presentation/scholarship_providers.h"
#include "features/scholarships/presentation/scholarship_texts.h"
#include "features/scholarships/presentation/scholarship_view_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

namespace {

QList<widgets::PickerOption<QString>> offerOptions(const QList<CodeLabel>& labels)
{
    QList<widgets::PickerOption<QString>> options;
    for (const CodeLabel& label : labels)
        options.append({label.code, label.label, {}, {}});
    return options;
}

QList<widgets::PickerOption<QString>> schoolOptions(const QJsonArray& rows)
{
    QList<widgets::PickerOption<QString>> options;
    for (const QJsonValue& row : rows)
        options.append({row[u"id"_s].toString(), row[u"name"_s].toString(), {}, {}});
    return options;
}

// Puts a caption above an input. Callers may pass a field without a parent: the box owns it from
// here on and deletes it with itself.
QWidget* offerField(widgets::Message label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(widgets::makeLabel(label, theme::TextStyle::labelLarge, box));
    field->setParent(box);
    column->addWidget(field);
    return box;
}

// The schools of the programmes as a block of a form: a thin bar while they load, their error, else `make`'s field.
void watchOpenSchools(QWidget* box, std::function<QWidget*(const QJsonArray&)> make)
{
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // Runs for each state of the provider, so the old bar, notice or field is cleared first. A
    // reload builds a new field in place of the old one, which is why the choice has to live in
    // the widget that `make` belongs to and not in the picker.
    state::watch(box, openSchoolsProvider, [box, layout, make](const state::AsyncValue<QJsonArray>& rows) {
        clearScholarshipLayout(layout);
        if (rows.hasError()) {
            layout->addWidget(scholarshipNotice(rows.errorMessage(), box));
        } else if (!rows.hasValue()) {
            auto* bar = new QProgressBar(box);
            bar->setRange(0, 0);
            bar->setFixedHeight(2);
            bar->setTextVisible(false);
            layout->addWidget(bar);
        } else {
            layout->addWidget(make(rows.value()));
        }
    });
}

QWidget* offerCard(const QJsonObject& offer, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(u"orgOfferCard"_s);
    card->setProperty("card", true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    const QString kind = offer[u"kind"_s].toString();
    // Only a donation gets its own icon; an unknown kind falls back to the school icon and,
    // through labelOf(), to its raw code as text.
    row->addWidget(new widgets::IconView(
        kind == u"donation" ? u"volunteer_activism"_s : u"school"_s, 24, theme::ColorRole::primary, card));
    auto* texts = new QVBoxLayout;
    auto* title = widgets::makeLabel(offer[u"title"_s].toString(), theme::TextStyle::titleSmall, card);
    title->setObjectName(u"orgOfferTitle"_s);
    texts->addWidget(title);
    QStringList parts {
        labelOf(offerKindLabels(), kind), labelOf(offerRewardLabels(), offer[u"reward_type"_s].toString())};
    // Offers without a numeric amount skip this part, so the line reads "Donation · Books" or,
    // with an amount, "Scholarship · Cash · 1500000". The fifteen digits matter: the default six
    // would print 1.5e+06.
    if (offer[u"amount"_s].isDouble())
        parts << QString::number(offer[u"amount"_s].toDouble(), 'g', 15);
    auto* line = widgets::makeLabel(parts.join(u" · "_s), theme::TextStyle::bodySmall, card);
    widgets::setTone(line, widgets::Tone::muted);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    row->addWidget(scholarshipIconChip(u"info"_s, theme::ColorRole::secondary, offer[u"status"_s].toString(), card));
    return card;
}

// The id is taken by value because a coroutine keeps its parameters until it ends, while a
// reference could outlast the caller's string. The sheet gets one callback that builds the form
// and another that calls its save().
QCoro::Task<> openOfferSheet(QWidget* context, QString organisationId)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto showing = widgets::showFormSheet<OfferForm>(context, texts.orgProgramNewOffer(), texts.orgProgramCreate(),
        std::function<OfferForm*(widgets::AppSheet&)>(
            [organisationId](widgets::AppSheet&) { return new OfferForm(organisationId); }),
        std::function<void(OfferForm&)>([](OfferForm& form) { form.save(); }));
    co_await showing;
}

QCoro::Task<> openTopStudentsSheet(QWidget* context)
{
    const widgets::SheetContentBuilder content = [](widgets::AppSheet&) -> QWidget* { return new TopStudentsList; };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* close = widgets::makeButton(&widgets::UiTexts::commonClose, widgets::ButtonVariant::text);
        close->setObjectName(u"topStudentsClose"_s);
        // The sheet is also the connection's context, so the connection ends with it and the
        // captured reference is not used afterwards.
        QObject::connect(close, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish({}); });
        return {close};
    };
    auto showing = widgets::showAppSheet(context, widgets::uiTexts().orgProgramFindTopStudents(), content, actions);
    co_await showing;
}

} // namespace

OrgProgramsPage::OrgProgramsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"orgProgramsPage"_s);
    m_column = scholarshipColumn(this, 820);
    state::watch(this, myOrgRowProvider, [this](const state::AsyncValue<std::optional<QJsonObject>>& row) {
        // An approved row is handled first. When its id is the one already shown, the page is left
        // as it stands, so a reload of the row neither rebuilds the buttons nor watches the offers
        // a second time.
        if (row.hasValue() && row.value() && row.value()->value(u"status"_s).toString() == u"approved") {
            const QString id = row.value()->value(u"id"_s).toString();
            if (id != m_organisationId)
                showApproved(id);
            return;
        }
        // Forgetting the id makes the next approved row count as new; with the old id kept, the
        // page would stay on the notice drawn below.
        m_organisationId.clear();
        clearScholarshipLayout(m_column);
        if (row.hasError()) {
            m_column->addWidget(scholarshipNotice(row.errorMessage(), this));
        } else if (!row.hasValue()) {
            // No value at all means the row is still being read. A value that holds no row, tested
            // next, means the read is done and found no organisation, so a notice replaces the
            // spinner.
            m_column->addWidget(scholarshipSpinner(this));
        } else if (!row.value()) {
            m_column->addWidget(scholarshipNotice(&widgets::UiTexts::orgProgramSettingUpOrganization, this));
        } else {
            // Reached by a row with any status but "approved", a missing one included.
            m_column->addWidget(
                widgets::makeLabel(&widgets::UiTexts::navPrograms, theme::TextStyle::headlineSmall, this));
            m_column->addWidget(scholarshipAwaitingCard(&widgets::UiTexts::orgProgramAwaitingApproval,
                &widgets::UiTexts::orgProgramAwaitingApprovalBody, this));
        }
        m_column->addStretch(1);
    });
}

void OrgProgramsPage::showApproved(const QString& organisationId)
{
    m_organisationId = organisationId;
    clearScholarshipLayout(m_column);
    m_column->addWidget(widgets::makeLabel(&widgets::UiTexts::navPrograms, theme::TextStyle::headlineSmall, this));
    auto* buttons = new QHBoxLayout;
    auto* create = widgets::makeButton(&widgets::UiTexts::orgProgramNewOffer, widgets::ButtonVariant::filled, this);
    create->setObjectName(u"orgProgramNewOffer"_s);
    widgets::setButtonIcon(create, u"add"_s);
    connect(create, &QPushButton::clicked, this, [this, organisationId] {
        async::run(
            [self = QPointer<OrgProgramsPage>(this), organisationId]() -> QCoro::Task<> {
                if (!self)
                    co_return;
                auto opening = openOfferSheet(self, organisationId);
                co_await opening;
            },
            u"organisation offer"_s);
    });
    buttons->addWidget(create);
    auto* top
        = widgets::makeButton(&widgets::UiTexts::orgProgramFindTopStudents, widgets::ButtonVariant::outlined, this);
    top->setObjectName(u"orgProgramFindTopStudents"_s);
    widgets::setButtonIcon(top, u"emoji_events"_s);
    connect(top, &QPushButton::clicked, this, [this] {
        async::run(
            [self = QPointer<OrgProgramsPage>(this)]() -> QCoro::Task<> {
                if (!self)
                    co_return;
                auto opening = openTopStudentsSheet(self);
                co_await opening;
            },
            u"top students"_s);
    });
    buttons->addWidget(top);
    buttons->addStretch(1);
    m_column->addLayout(buttons);
    m_column->addWidget(widgets::makeLabel(&widgets::UiTexts::orgProgramMyOffers, theme::TextStyle::titleMedium, this));
    auto* offers = new QVBoxLayout;
    m_column->addLayout(offers);
    m_column->addStretch(1);
    auto* holder = new QWidget(this);
    holder->hide();
    // Only the inner layout is cleared on each change, so the heading and the buttons stay while
    // the offers load, fail or arrive.
    state::watch(holder, myOffersProvider(organisationId), [this, offers](const state::AsyncValue<QJsonArray>& rows) {
        clearScholarshipLayout(offers);
        if (rows.hasError())
            offers->addWidget(scholarshipNotice(rows.errorMessage(), this));
        else if (!rows.hasValue())
            offers->addWidget(scholarshipSpinner(this));
        else if (rows.value().isEmpty())
            offers->addWidget(scholarshipNotice(&widgets::UiTexts::orgProgramNoOffersYet, this));
        else
            for (const QJsonValue& offer : rows.value())
                offers->addWidget(offerCard(offer.toObject(), this));
    });
}

OfferForm::OfferForm(QString organisationId, QWidget* parent)
    : QWidget(parent)
    , m_organisationId(std::move(organisationId))
{
    setObjectName(u"offerForm"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* pickers = new QHBoxLayout;
    // The members hold their default codes before the pickers are built, so each picker starts on
    // the value that save() would send if nobody touched it. A choice is written straight back to
    // the member.
    auto* kind = new widgets::PickerField<QString>(
        &widgets::UiTexts::orgProgramFieldKind, [this](const QString& code) { m_kind = code; },
        offerOptions(offerKindLabels()), m_kind, {}, this);
    kind->setObjectName(u"orgProgramFieldKind"_s);
    pickers->addWidget(kind, 1);
    auto* reward = new widgets::PickerField<QString>(
        &widgets::UiTexts::orgProgramFieldReward, [this](const QString& code) { m_reward = code; },
        offerOptions(offerRewardLabels()), m_reward, {}, this);
    reward->setObjectName(u"orgProgramFieldReward"_s);
    pickers->addWidget(reward, 1);
    column->addLayout(pickers);
    m_title = new QLineEdit;
    m_title->setObjectName(u"orgProgramFieldTitle"_s);
    column->addWidget(offerField(&widgets::UiTexts::orgProgramFieldTitle, m_title, this));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(u"orgProgramFieldDescription"_s);
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 24);
    column->addWidget(offerField(&widgets::UiTexts::orgProgramFieldDescription, m_description, this));
    m_amount = new QLineEdit;
    m_amount->setObjectName(u"orgProgramFieldAmount"_s);
    column->addWidget(offerField(&widgets::UiTexts::orgProgramFieldAmount, m_amount, this));
    m_schoolBox = new QWidget(this);
    // Passing m_target back in keeps the chosen school when a reload of the schools builds a new
    // picker. No target stands for an offer open to all schools.
    watchOpenSchools(m_schoolBox, [this](const QJsonArray& rows) -> QWidget* {
        auto* field = new widgets::NullablePickerField<QString>(
            &widgets::UiTexts::orgProgramFieldTargetSchool, schoolOptions(rows),
            widgets::uiTexts().orgProgramOpenToAllSchools(), m_target,
            [this](const std::optional<QString>& id) { m_target = id; }, {}, true, m_schoolBox);
        field->setObjectName(u"orgProgramFieldTargetSchool"_s);
        return field;
    });
    column->addWidget(m_schoolBox);
}

// Sends the form as one offer. A title of blanks only ends here without a request; the rest runs
// in a task that either finishes the sheet or reports the failure and lets the user try again.
void OfferForm::save()
{
    if (m_title->text().trimmed().isEmpty())
        return;
    // Held by a QPointer because the sheet may go away during the request; it is tested apart from
    // the form at each use.
    QPointer<widgets::FormBusy> busy = widgets::formBusyOf(this);
    if (busy)
        busy->setBusy(true);
    // Copied before the task starts, so edits made during the request do not change what is sent.
    // An empty amount field reads as none, and "2500" as 2500.0.
    OfferTerms terms {
        m_kind, m_reward, m_title->text(), m_description->toPlainText(), parseDecimal(m_amount->text()), m_target};
    async::run(
        [self = QPointer<OfferForm>(this), busy, repository = state::scopeFor(this).read(scholarshipRepositoryProvider),
            organisation = m_organisationId, terms]() -> QCoro::Task<> {
            try {
                auto inserting = repository->createOffer(organisation, terms);
                co_await inserting;
                if (!self)
                    co_return;
                // Comes before finish(), which ends the sheet that holds this form: the scope is
                // looked up through the form, so the form must still exist.
                state::scopeFor(self).invalidate(myOffersProvider(organisation));
                if (widgets::AppSheet* sheet = widgets::AppSheet::of(self))
                    sheet->finish({});
            } catch (...) {
                if (!self)
                    co_return;
                // current_exception() is null outside a handler, so the text is made here. The
                // busy mark is lifted only on this path, as success finishes the sheet.
                widgets::showErrorMessage(self, saveFailedText(scholarshipFailureText(std::current_exception())));
                if (busy)
                    busy->setBusy(false);
            }
        },
        u"organisation offer save"_s);
}

TopStudentsList::TopStudentsList(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"topStudentsList"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* schools = new QWidget(this);
    // The builder may run while the constructor is still at work, before m_list is set, so it must
    // only make the picker and leave loading to a choice by the user.
    watchOpenSchools(schools, [this, schools](const QJsonArray& rows) -> QWidget* {
        auto* field = new widgets::PickerField<QString>(
            &widgets::UiTexts::orgProgramFieldSchool, [this](const QString& id) { load(id); }, schoolOptions(rows),
            m_school, {}, schools);
        field->setObjectName(u"orgProgramFieldSchool"_s);
        return field;
    });
    column->addWidget(schools);
    auto* notice = widgets::makeLabel(&widgets::UiTexts::orgProgramAnonymizedNotice, theme::TextStyle::bodySmall, this);
    notice->setWordWrap(true);
    // font() gives a read-only reference, so a copy is changed and set back.
    QFont italic = notice->font();
    italic.setItalic(true);
    notice->setFont(italic);
    column->addWidget(notice);
    column->addWidget(widgets::makeDivider(this));
    m_list = new QVBoxLayout;
    column->addLayout(m_list);
}

// Runs on each choice of school. The spinner is drawn at once and hides the rows of the former
// school, which stay in m_rows until the new answer replaces them.
void TopStudentsList::load(const QString& schoolId)
{
    m_school = schoolId;
    m_loading = true;
    showRows();
    async::run(
        [self = QPointer<TopStudentsList>(this), repository = state::scopeFor(this).read(scholarshipRepositoryProvider),
            schoolId]() -> QCoro::Task<> {
            auto reading = repository->topStudents(schoolId);
            const QJsonArray rows = co_await reading;
            // Drops a late answer: after choosing A and then B, the rows of A may arrive while
            // m_school is B, and drawing them would put A's results under B's name.
            if (!self || self->m_school != schoolId)
                co_return;
            self->m_rows = rows;
            self->m_loading = false;
            self->showRows();
        },
        u"top students load"_s);
}

// Redraws the list from m_loading, m_school and m_rows alone, so callers set those first. Loading
// is tested before the rows because m_rows may still hold another school's results.
void TopStudentsList::showRows()
{
    clearScholarshipLayout(m_list);
    if (m_loading) {
        m_list->addWidget(scholarshipSpinner(this));
        return;
    }
    if (!m_school)
        return;
    if (m_rows.isEmpty())
        m_list->addWidget(scholarshipNotice(&widgets::UiTexts::orgProgramNoPublishedRankings, this));
    for (const QJsonValue& value : m_rows) {
        const QJsonObject row = value.toObject();
        auto* line = new QWidget(this);
        line->setObjectName(u"topStudentRow"_s);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 4, 0, 4);
        auto* rank = widgets::makeLabel(QString::number(row[u"rank"_s].toInt()), theme::TextStyle::labelLarge, line);
        rank->setObjectName(u"topStudentRank"_s);
        rank->setAlignment(Qt::AlignCenter);
        rank->setFixedSize(28, 28);
        rank->setProperty("card", true);
        layout->addWidget(rank);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString average = row[u"general_average"_s].isDouble()
            ? QString::number(row[u"general_average"_s].toDouble(), 'f', 2)
            : u"-"_s;
        auto* title = widgets::makeLabel(averageOutOfTwentyText(average), theme::TextStyle::bodyLarge, line);
        title->setObjectName(u"topStudentAverage"_s);
        texts->addWidget(title);
        texts->addWidget(widgets::makeLabel(row[u"level_name"_s].toString(), theme::TextStyle::bodySmall, line));
        layout->addLayout(texts, 1);
        m_list->addWidget(line);
    }
}

} // namespace quillora::scholarships
