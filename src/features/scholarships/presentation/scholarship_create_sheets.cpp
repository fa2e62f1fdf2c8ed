/*
 * Provides the two sheets that publish a scholarship, one for a school and one for an
 * organisation. ScholarshipTermsForm holds the shared fields and turns them into ScholarshipTerms;
 * each derived form adds its own choice of audience between them. The sheet's publish button calls
 * save, which hands saveScholarship an insert call and the providers to invalidate. After a
 * successful insert the lists are refreshed and then the sheet closes, while a failure shows a
 * message and leaves the fields as they were.
 */
#include "features/scholarships/presentation/scholarship_create_sheets.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/date_field.h"
#include "core/widgets/form_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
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
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

namespace {

// The code is the value that a picker reports back and the label is what it offers; the remaining
// option fields stay empty.
QList<widgets::PickerOption<QString>> codeOptions(const QList<CodeLabel>& labels)
{
    QList<widgets::PickerOption<QString>> options;
    for (const CodeLabel& label : labels)
        options.append({label.code, label.label, {}, {}});
    return options;
}

// Takes over a field that may have no parent yet. The returned box holds label and field together,
// so hiding it hides both.
QWidget* labelledField(widgets::Message label, QWidget* field, QWidget* parent)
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

// The hint only steers on-screen keyboards and rejects nothing; the text is parsed later in
// terms(). The field has no parent until labelledField adopts it.
QLineEdit* numberField(const QString& name)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// The save of both sheets: nothing for a blank title; a failure keeps the sheet open with its values.
void saveScholarship(ScholarshipTermsForm* form, std::function<QCoro::Task<>(ScholarshipTerms)> insert,
    std::function<void(state::ProviderScope&)> refresh)
{
    // Read once before anything is sent, so typing during the save does not change what is stored.
    const ScholarshipTerms terms = form->terms();
    // terms() has already trimmed the title, so one made only of spaces ends here too, before the
    // busy flag is set.
    if (terms.title.isEmpty())
        return;
    widgets::FormBusy* busy = widgets::formBusyOf(form);
    if (busy)
        busy->setBusy(true);
    // insert and refresh are moved into the coroutine and carry the repository and ids themselves,
    // so the insert can finish after the form has gone.
    async::run(
        [self = QPointer<ScholarshipTermsForm>(form), busy = QPointer<widgets::FormBusy>(busy), terms,
            insert = std::move(insert), refresh = std::move(refresh)]() -> QCoro::Task<> {
            try {
                auto inserting = insert(terms);
                co_await inserting;
                // The scope to refresh is found through the form, so there is nothing more to do
                // once the form has been destroyed.
                if (!self)
                    co_return;
                // Refresh comes before finish because it needs the form to reach its scope, and
                // closing the sheet may end the form's life.
                refresh(state::scopeFor(self));
                if (widgets::AppSheet* sheet = widgets::AppSheet::of(self))
                    sheet->finish({});
            } catch (...) {
                if (!self)
                    co_return;
                // Shown while the sheet is still open, then the busy flag is released so that
                // publishing can be tried again with the same values.
                widgets::showErrorMessage(self, saveFailedText(scholarshipFailureText(std::current_exception())));
                if (busy)
                    busy->setBusy(false);
            }
        },
        u"scholarship publish"_s);
}

} // namespace

// Builds the fields shared by both sheets, with wording taken from the labels the derived class
// passes in. The pickers start from the members' initial values and write each choice back to
// them, while the text fields are read only when terms() is called.
ScholarshipTermsForm::ScholarshipTermsForm(const TermsLabels& labels, QWidget* parent)
    : QWidget(parent)
    , m_labels(labels)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_title = new QLineEdit;
    m_title->setObjectName(u"scholarshipFieldTitle"_s);
    column->addWidget(labelledField(labels.title, m_title, this));
    m_description = new QPlainTextEdit;
    m_description->setObjectName(u"scholarshipFieldDescription"_s);
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 24);
    column->addWidget(labelledField(labels.description, m_description, this));
    // Left empty here: it reserves the place between description and basis that a derived
    // constructor fills through audienceBox().
    m_audience = new QVBoxLayout;
    m_audience->setSpacing(10);
    column->addLayout(m_audience);

    // Besides storing the code, a new basis may show or hide the minimum average, so the callback
    // does both.
    auto* basis = new widgets::PickerField<QString>(
        labels.basis,
        [this](const QString& code) {
            m_basis = code;
            showMinAverage();
        },
        codeOptions(basisLabels()), m_basis, {}, this);
    basis->setObjectName(u"scholarshipFieldBasis"_s);
    column->addWidget(basis);

    auto* rewardRow = new QHBoxLayout;
    auto* reward = new widgets::PickerField<QString>(
        labels.reward, [this](const QString& code) { m_reward = code; }, codeOptions(rewardLabels()), m_reward, {},
        this);
    reward->setObjectName(u"scholarshipFieldReward"_s);
    rewardRow->addWidget(reward, 1);
    m_amount = numberField(u"scholarshipFieldAmount"_s);
    rewardRow->addWidget(labelledField(labels.amount, m_amount, this), 1);
    column->addLayout(rewardRow);

    auto* limitsRow = new QHBoxLayout;
    m_minAverage = numberField(u"scholarshipFieldMinAverage"_s);
    // The box is kept as well as the field, because showMinAverage has to hide the label along
    // with it.
    m_minAverageBox = labelledField(labels.minAverage, m_minAverage, this);
    limitsRow->addWidget(m_minAverageBox, 1);
    m_slots = numberField(u"scholarshipFieldSlots"_s);
    limitsRow->addWidget(labelledField(labels.slots, m_slots, this), 1);
    column->addLayout(limitsRow);

    auto* deadlineRow = new QHBoxLayout;
    m_deadlineText = widgets::makeLabel({}, theme::TextStyle::bodyMedium, this);
    m_deadlineText->setObjectName(u"scholarshipDeadlineText"_s);
    deadlineRow->addWidget(m_deadlineText, 1);
    auto* pick = widgets::makeButton(labels.setDeadline, widgets::ButtonVariant::text, this);
    pick->setObjectName(u"scholarshipSetDeadline"_s);
    connect(pick, &QPushButton::clicked, this, [this] {
        async::run(
            [self = QPointer<ScholarshipTermsForm>(this)]() -> QCoro::Task<> {
                // Worked out at each click, so a sheet left open past midnight offers the new day
                // as the earliest. The range runs from today to 1 January 2100.
                const QDate today = QDate::currentDate();
                auto picking = widgets::pickDate(self, today, {today, QDate(2100, 1, 1)}, false);
                const std::optional<QDate> day = co_await picking;
                // Closing the date picker without a day leaves an earlier deadline in place.
                if (self && day)
                    self->setDeadline(*day);
            },
            u"scholarship deadline"_s);
    });
    deadlineRow->addWidget(pick);
    column->addLayout(deadlineRow);
    // The line depends on both the language and the chosen day, so the whole of showDeadline is
    // registered rather than one fixed text.
    widgets::followLanguage(this, [this] { showDeadline(); });
    // Applies the starting basis, as the picker's callback is meant for later choices.
    showMinAverage();
}

void ScholarshipTermsForm::showMinAverage()
{
    // A minimum average belongs to the merit and automatic bases; with any other basis the box is
    // hidden.
    m_minAverageBox->setVisible(m_basis == u"merit" || m_basis == u"automatic");
}

void ScholarshipTermsForm::setDeadline(QDate day)
{
    m_deadline = day;
    showDeadline();
}

// Called for a new day and for a new language. The text without a deadline goes through a member
// pointer in m_labels, so each sheet shows its own wording from this one method.
void ScholarshipTermsForm::showDeadline()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_deadlineText->setText(
        m_deadline ? deadlineChosenText(widgets::isoDateText(*m_deadline)) : (texts.*m_labels.noDeadline)());
}

// Gathers the fields without changing the form. Title and description lose their outer spaces
// here, which the blank-title test in saveScholarship relies on. An unset deadline leaves that
// term at its default.
ScholarshipTerms ScholarshipTermsForm::terms() const
{
    ScholarshipTerms terms;
    terms.title = m_title->text().trimmed();
    terms.description = m_description->toPlainText().trimmed();
    terms.rewardType = m_reward;
    terms.amount = parseDecimal(m_amount->text());
    terms.basis = m_basis;
    terms.minAverage = parseDecimal(m_minAverage->text());
    terms.slots = parseWhole(m_slots->text());
    if (m_deadline)
        terms.deadline = widgets::isoDateText(*m_deadline);
    return terms;
}

// The labels are matched to TermsLabels by position, so their order here must follow that type's
// fields.
SchoolScholarshipForm::SchoolScholarshipForm(QString schoolId, QWidget* parent)
    : ScholarshipTermsForm({&widgets::UiTexts::scholarshipFieldTitle, &widgets::UiTexts::scholarshipFieldDescription,
                               &widgets::UiTexts::scholarshipFieldBasis, &widgets::UiTexts::scholarshipFieldReward,
                               &widgets::UiTexts::scholarshipFieldAmount, &widgets::UiTexts::scholarshipFieldMinAverage,
                               &widgets::UiTexts::scholarshipFieldSlots, &widgets::UiTexts::scholarshipNoDeadline,
                               &widgets::UiTexts::scholarshipSetDeadline},
        parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"schoolScholarshipForm"_s);
    m_classes = new widgets::NullablePickerField<QString>(
        &widgets::UiTexts::scholarshipFieldForClass, {}, widgets::uiTexts().scholarshipWholeSchool(), std::nullopt,
        [this](const std::optional<QString>& chosen) { chooseClass(chosen); }, {}, true, this);
    m_classes->setObjectName(u"scholarshipFieldForClass"_s);
    audienceBox()->addWidget(m_classes);
    // The school's classes fill in after the first frame; until then only the whole school is offered.
    QTimer::singleShot(0, this, [this] {
        async::run(
            [self = QPointer<SchoolScholarshipForm>(this),
                repository = state::scopeFor(this).read(scholarshipRepositoryProvider),
                school = m_schoolId]() -> QCoro::Task<> {
                // The form can be closed while the classes load, so the coroutine holds the
                // repository and a copy of the school id, and looks at the form again only after
                // the wait.
                auto loading = repository->subClasses(school);
                const QList<NamedRow> classes = co_await loading;
                if (!self)
                    co_return;
                QList<widgets::PickerOption<QString>> options;
                for (const NamedRow& row : classes)
                    options.append({row.first, row.second, {}, {}});
                // The picker is replaced as a whole rather than given new options. It starts from
                // m_subClass, so the choice held by the form carries over. Its callback may use a
                // plain form pointer because the picker is the form's child and cannot outlive it.
                auto* field = new widgets::NullablePickerField<QString>(
                    &widgets::UiTexts::scholarshipFieldForClass, options, widgets::uiTexts().scholarshipWholeSchool(),
                    self->m_subClass,
                    [form = self.data()](const std::optional<QString>& chosen) { form->chooseClass(chosen); }, {}, true,
                    self);
                field->setObjectName(u"scholarshipFieldForClass"_s);
                // replaceWidget hands back the old layout item, which the caller must delete. That
                // does not delete the widget in it, so the old picker is removed separately.
                delete self->audienceBox()->replaceWidget(self->m_classes, field);
                // Deferred, so that the old picker can finish any event it is still handling.
                self->m_classes->deleteLater();
                self->m_classes = field;
            },
            u"scholarship classes"_s);
    });
}

// School and class are copied at the press. No class means the scholarship is for the whole
// school. Only the list of open scholarships is invalidated afterwards.
void SchoolScholarshipForm::save()
{
    saveScholarship(
        this,
        [repository = state::scopeFor(this).read(scholarshipRepositoryProvider), school = m_schoolId,
            subClass = m_subClass](
            ScholarshipTerms terms) { return repository->createForSchool(school, terms, subClass); },
        [](state::ProviderScope& scope) { scope.invalidate(openScholarshipsProvider); });
}

// Adds an audience picker and a box for the target school to the shared fields. The box's content
// follows openSchoolsProvider, while its visibility follows the audience, so the two can change
// independently.
OrgScholarshipForm::OrgScholarshipForm(QString organisationId, QWidget* parent)
    : ScholarshipTermsForm(
        {&widgets::UiTexts::orgScholarshipFieldTitle, &widgets::UiTexts::orgScholarshipFieldDescription,
            &widgets::UiTexts::orgScholarshipFieldBasis, &widgets::UiTexts::orgScholarshipFieldReward,
            &widgets::UiTexts::orgScholarshipFieldAmount, &widgets::UiTexts::orgScholarshipFieldMinAverage,
            &widgets::UiTexts::orgScholarshipFieldAwards, &widgets::UiTexts::orgScholarshipNoDeadline,
            &widgets::UiTexts::orgScholarshipSetDeadline},
        parent)
    , m_organisationId(std::move(organisationId))
{
    setObjectName(u"orgScholarshipForm"_s);
    // m_audience in this class is the chosen code, which starts the picker and decides whether
    // schools are shown. The base class has a separate member of the same name, which is a layout.
    auto* audience = new widgets::PickerField<QString>(
        &widgets::UiTexts::orgScholarshipFieldAudience,
        [this](const QString& code) {
            m_audience = code;
            showSchools();
        },
        codeOptions(audienceLabels()), m_audience, {}, this);
    audience->setObjectName(u"orgScholarshipFieldAudience"_s);
    audienceBox()->addWidget(audience);
    m_schoolBox = new QWidget(this);
    auto* schools = new QVBoxLayout(m_schoolBox);
    schools->setContentsMargins(0, 0, 0, 0);
    audienceBox()->addWidget(m_schoolBox);
    // Runs for each state of the school list and shows one of three things: the error, a progress
    // bar or the picker.
    state::watch(this, openSchoolsProvider, [this](const state::AsyncValue<QJsonArray>& rows) {
        auto* box = m_schoolBox->layout();
        // Each state replaces the last one's widgets; without this the bar would stay above the
        // loaded picker.
        clearScholarshipLayout(box);
        // Tested before hasValue, so an error is shown even if the state also holds rows.
        if (rows.hasError()) {
            box->addWidget(scholarshipNotice(rows.errorMessage(), m_schoolBox));
            return;
        }
        if (!rows.hasValue()) {
            auto* bar = new QProgressBar(m_schoolBox);
            // A range of 0 to 0 puts a QProgressBar into its busy mode, which suits a load of
            // unknown length.
            bar->setRange(0, 0);
            bar->setFixedHeight(2);
            bar->setTextVisible(false);
            box->addWidget(bar);
            return;
        }
        QList<widgets::PickerOption<QString>> options;
        // A row without an id or name still gives an option, since a missing JSON key reads as an
        // empty string.
        for (const QJsonValue& row : rows.value())
            options.append({row[u"id"_s].toString(), row[u"name"_s].toString(), {}, {}});
        // Started from m_targetSchool, so a reload of the list keeps the school already chosen.
        auto* school = new widgets::PickerField<QString>(
            &widgets::UiTexts::orgScholarshipFieldTargetSchool, [this](const QString& id) { m_targetSchool = id; },
            options, m_targetSchool, {}, m_schoolBox);
        school->setObjectName(u"orgScholarshipFieldTargetSchool"_s);
        box->addWidget(school);
    });
    // Sets the visibility for the starting audience, before the picker has reported a choice.
    showSchools();
}

void OrgScholarshipForm::showSchools()
{
    // Only "platform" needs no target school; every other audience code shows the box.
    m_schoolBox->setVisible(m_audience != u"platform");
}

void OrgScholarshipForm::save()
{
    // Hiding the box does not clear m_targetSchool, so the choice is dropped here. Someone who
    // picks a school and then switches to "platform" publishes with no target, and finds the
    // school still chosen on switching back.
    const std::optional<QString> target = m_audience == u"platform" ? std::nullopt : m_targetSchool;
    saveScholarship(
        this,
        [repository = state::scopeFor(this).read(scholarshipRepositoryProvider), organisation = m_organisationId,
            audience = m_audience,
            target](ScholarshipTerms terms) { return repository->create(organisation, terms, audience, target); },
        [organisation = m_organisationId](state::ProviderScope& scope) {
            // The new scholarship can belong in two lists: the open ones and this organisation's
            // own. The second provider is keyed by organisation, so other organisations' lists are
            // not reloaded.
            scope.invalidate(openScholarshipsProvider);
            scope.invalidate(orgScholarshipsProvider(organisation));
        });
}

// Completes when showFormSheet's task does. The factory and the submit function are given
// separately: the first makes the form for the sheet, the second calls save when Publish is
// pressed.
QCoro::Task<> openSchoolScholarshipSheet(QWidget* context, QString schoolId)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto showing = widgets::showFormSheet<SchoolScholarshipForm>(context, texts.scholarshipNewSchoolScholarship(),
        texts.scholarshipPublish(),
        std::function<SchoolScholarshipForm*(widgets::AppSheet&)>(
            [schoolId](widgets::AppSheet&) { return new SchoolScholarshipForm(schoolId); }),
        std::function<void(SchoolScholarshipForm&)>([](SchoolScholarshipForm& form) { form.save(); }));
    co_await showing;
}

// Works like the school's sheet, with the organisation's wording. The id is captured by copy, so
// the form can be built without relying on the caller's string.
QCoro::Task<> openOrgScholarshipSheet(QWidget* context, QString organisationId)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto showing
        = widgets::showFormSheet<OrgScholarshipForm>(context, texts.orgScholarshipNew(), texts.orgScholarshipPublish(),
            std::function<OrgScholarshipForm*(widgets::AppSheet&)>(
                [organisationId](widgets::AppSheet&) { return new OrgScholarshipForm(organisationId); }),
            std::function<void(OrgScholarshipForm&)>([](OrgScholarshipForm& form) { form.save(); }));
    co_await showing;
}

} // namespace quillora::scholarships
