/*
 * Edits a new or existing application in a form whose widgets can be thrown away at any time.
 * Typed text lives in m_text and picked values in m_gender, m_subClassId, m_region and m_division;
 * the fields copy their changes there, so refresh can rebuild the body when the layout changes,
 * the regions arrive or a region is picked. save validates, marks the page busy and starts write,
 * which gathers those members, calls the repository and closes the page on success. close
 * schedules the page's deletion, and that deletion ends the wait in showAdmissionForm.
 */
#include "features/admissions/presentation/admission_form_page.h"

#include "core/async/completion.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/date_field.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/sticky_form_actions.h"
#include "features/admissions/data/admission_records.h"
#include "features/admissions/data/admissions_repository.h"
#include "features/admissions/presentation/admission_providers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::admissions {

namespace {

using Keyboard = widgets::AdaptiveTextField::KeyboardType;

// The limit itself is wide: 599 pixels gives the single column, 600 the cards.
constexpr int kNarrowWidth = 600;
constexpr int kGap = 16;

// The keys of the main text fields, by the column each edits.
const QString kFirst = u"first"_s;
const QString kLast = u"last"_s;
const QString kDob = u"dob"_s;
const QString kGuardianName = u"guardianName"_s;
const QString kGuardianPhone = u"guardianPhone"_s;
const QString kGuardianEmail = u"guardianEmail"_s;
const QString kPrevSchool = u"prevSchool"_s;
const QString kPrevClass = u"prevClass"_s;

// Turns blank input into none, so an emptied field is written as no value: "  " gives none, " 5B "
// gives "5B".
std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

QWidget* sectionHeader(const AdmissionSection& section, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(u"admissionSectionHeader"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new widgets::IconView(section.icon, 20, theme::ColorRole::primary, header));
    auto* title = widgets::makeLabel(section.title, theme::TextStyle::titleMedium, header);
    title->setObjectName(u"admissionSectionTitle"_s);
    row->addWidget(title, 1);
    return header;
}

// Three equal columns, filled row by row; a short last row keeps its empty cells.
QWidget* fieldGrid(const QList<QWidget*>& fields, QWidget* parent)
{
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(kGap);
    layout->setVerticalSpacing(kGap);
    for (int index = 0; index < fields.size(); ++index) {
        fields[index]->setParent(grid);
        // Row and column follow from the index: field 7 goes to row 2, column 1. The candidate's
        // ten fields fill three rows, with the last one alone in a fourth.
        layout->addWidget(fields[index], index / 3, index % 3, Qt::AlignTop);
    }
    // The stretch is set on all three columns even when a section has fewer fields, so the two
    // fields on the previous school keep the same width as those in the other cards.
    for (int column = 0; column < 3; ++column)
        layout->setColumnStretch(column, 1);
    return grid;
}

} // namespace

AdmissionFormPage::AdmissionFormPage(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setObjectName(u"admissionFormPage"_s);
    // Copies the stored values into the members that the fields are built from, so this must come
    // before refresh. For a new application m_text stays empty and each lookup gives an empty
    // text.
    if (const std::optional<Admission>& existing = m_fields.existing) {
        m_text = {{kFirst, existing->firstName}, {kLast, existing->lastName},
            {kDob, existing->dateOfBirth.value_or(QString())},
            {kGuardianName, existing->guardianName.value_or(QString())},
            {kGuardianPhone, existing->guardianPhone.value_or(QString())},
            {kGuardianEmail, existing->guardianEmail.value_or(QString())},
            {kPrevSchool, existing->previousSchool.value_or(QString())},
            {kPrevClass, existing->previousClass.value_or(QString())}};
        // The detail names share m_text with the main keys. They include region and division,
        // which are therefore also there for the free-text fields shown while no region list is
        // loaded.
        for (const QString& name : AdmissionDetail::all())
            m_text.insert(name, existing->detail(name).value_or(QString()));
        m_gender = existing->gender;
        m_subClassId = existing->appliedSubClassId;
        m_region = existing->detail(u"region_of_origin"_s);
        m_division = existing->detail(u"division_of_origin"_s);
    }
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The form is built at once, with free text for the origin; loadRegions may rebuild it later.
    // The layout above has to exist by now because refresh adds the body to it.
    refresh();
    async::run(loadRegions(), u"admission form"_s);
}

AdmissionFormPage::~AdmissionFormPage() = default;

// Goes by the width of the whole window, not of the page. A page without a parent is its own
// window, so the first build may use a width that no longer holds once the page is placed;
// resizeEvent then corrects it.
bool AdmissionFormPage::narrow() const
{
    const QWidget* host = window();
    return (host ? host->width() : width()) < kNarrowWidth;
}

void AdmissionFormPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the limit is crossed: going from 900 to 700 pixels keeps the widgets,
    // going on to 580 replaces them.
    if (m_builtNarrow != narrow())
        refresh();
}

// Replaces the whole body. Input survives because the new fields read it from the members;
// anything held only by a widget, such as focus or scroll position, does not.
void AdmissionFormPage::refresh()
{
    widgets::retireWidget(m_body);
    // These pointers refer to widgets of the body just retired. They are dropped before anything
    // can use them, and stay empty or null in the layout that lacks those controls.
    m_wideButtons.clear();
    m_sticky = nullptr;
    const bool isNarrow = narrow();
    // Records what this body was built for; resizeEvent compares against it.
    m_builtNarrow = isNarrow;
    const widgets::UiTexts& texts = widgets::uiTexts();

    auto* body = new QWidget(this);
    body->setObjectName(u"admissionFormBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar: back, then the title.
    auto* bar = new QWidget(body);
    bar->setObjectName(u"admissionFormBar"_s);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    barRow->setSpacing(8);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"admissionFormBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, &AdmissionFormPage::close);
    barRow->addWidget(back);
    auto* title = widgets::makeLabel(
        m_fields.existing ? texts.admissionsEdit() : texts.admissionsNew(), theme::TextStyle::titleLarge, bar);
    title->setObjectName(u"admissionFormTitle"_s);
    barRow->addWidget(title, 1);
    column->addWidget(bar);
    column->addWidget(widgets::makeDivider(body));

    m_form = new widgets::AdaptiveForm(body);
    m_form->setObjectName(u"admissionForm"_s);
    // Submitting from within the form takes the same path as the save button, including the guard
    // against a second save.
    m_form->setOnSubmit([this] { save(); });
    m_form->setContent(isNarrow ? buildMobile(m_form) : buildWide(m_form));
    column->addWidget(m_form, 1);
    if (isNarrow) {
        m_sticky = new widgets::StickyFormActions(
            texts.commonSave(), [this] { save(); }, u"check"_s, body);
        m_sticky->setObjectName(u"admissionFormSaveBar"_s);
        column->addWidget(m_sticky);
    }
    m_body = body;
    m_layout->addWidget(body);
    // The new buttons start out enabled. Applying the state again keeps them busy when the body is
    // rebuilt during a running save, for example by a resize.
    setSaving(m_saving);
}

// Lays out one card per section with its fields in a grid, and puts Cancel and Save at the end of
// the column. The narrow layout has its save bar outside the form instead.
QWidget* AdmissionFormPage::buildWide(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    QVBoxLayout* column = widgets::fillWithPageColumn(holder, 1080);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(kGap);
    for (const AdmissionSection& section : admissionSections(holder)) {
        auto* card = new QFrame(holder);
        card->setObjectName(u"admissionSectionCard"_s);
        card->setProperty("card", true);
        auto* stack = new QVBoxLayout(card);
        stack->setContentsMargins(20, 16, 20, 20);
        stack->setSpacing(kGap);
        stack->addWidget(sectionHeader(section, card));
        stack->addWidget(fieldGrid(section.fields, card));
        column->addWidget(card);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text, holder);
    cancel->setObjectName(u"admissionFormCancel"_s);
    connect(cancel, &QPushButton::clicked, this, &AdmissionFormPage::close);
    actions->addWidget(cancel);
    auto* save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled, holder);
    save->setObjectName(u"admissionFormSave"_s);
    connect(save, &QPushButton::clicked, this, &AdmissionFormPage::save);
    actions->addWidget(save);
    column->addLayout(actions);
    column->addStretch(1);
    // The order matters: setSaving takes the second entry for the save button.
    m_wideButtons = {cancel, save};
    return holder;
}

QWidget* AdmissionFormPage::buildMobile(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    QScrollArea* scroll = nullptr;
    // Passes the largest widget size as the column's limit, so the fields use the full width of a
    // narrow window.
    QVBoxLayout* column = widgets::fillWithPageColumn(holder, QWIDGETSIZE_MAX, &scroll);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    bool first = true;
    for (const AdmissionSection& section : admissionSections(holder)) {
        // Dividers go between sections, so the first section gets none above it.
        if (!first)
            column->addWidget(widgets::makeDivider(holder));
        first = false;
        column->addWidget(sectionHeader(section, holder));
        for (QWidget* field : section.fields)
            column->addWidget(field);
    }
    column->addStretch(1);
    return holder;
}

// Shows the saving state in whichever layout is present: both buttons when wide, the save bar when
// narrow. m_saving is also what save tests and what refresh applies to a new body.
void AdmissionFormPage::setSaving(bool saving)
{
    m_saving = saving;
    for (QPushButton* button : std::as_const(m_wideButtons))
        button->setEnabled(!saving);
    if (m_wideButtons.size() == 2) {
        m_wideButtons[1]->setIcon(saving ? QIcon() : theme::Icon::icon(u"check"_s, theme::ColorRole::onPrimary));
        // The spinner is created at the first save and afterwards only shown or hidden, so
        // repeated saves do not pile up spinners on the button.
        if (auto* spinner = m_wideButtons[1]->findChild<widgets::ProgressSpinner*>())
            spinner->setVisible(saving);
        else if (saving) {
            auto* turning = new widgets::ProgressSpinner(16, 2, theme::ColorRole::onPrimary, m_wideButtons[1]);
            // Places the 16 pixel spinner at the left, where the icon was removed, and centres it
            // vertically: on a button 36 pixels high it starts at y = 10.
            turning->move(12, (m_wideButtons[1]->height() - 16) / 2);
            turning->show();
        }
    }
    if (m_sticky)
        m_sticky->setBusy(saving);
}

// Builds a field bound to one entry of m_text. The key selects the stored text and also forms the
// object name, so it must be unique within the form: "first" gives "admissionField_first".
QWidget* AdmissionFormPage::textField(
    const QString& key, const QString& label, QWidget* parent, Keyboard keyboard, bool required)
{
    widgets::AdaptiveTextField::Fields fields;
    fields.label = label;
    fields.keyboard = keyboard;
    if (required) {
        // An empty result means valid. A name made of blanks alone is refused, since the text is
        // trimmed for the test.
        fields.validator = [](const QString& text) {
            return text.trimmed().isEmpty() ? widgets::uiTexts().admissionsNameRequired() : QString();
        };
    }
    auto* field = new widgets::AdaptiveTextField(fields, parent);
    field->setObjectName(u"admissionField_"_s + key);
    field->setText(m_text.value(key));
    // Connected after setText, so filling the field does not write back. From then on every edit
    // reaches m_text at once, and a rebuild loses no typing.
    connect(field->lineEdit(), &QLineEdit::textChanged, this, [this, key](const QString& text) { m_text[key] = text; });
    return field;
}

QWidget* AdmissionFormPage::dateField(const QString& key, const QString& label, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The cast is valid because textField creates an AdaptiveTextField; it must change if
    // textField ever returns a wrapper.
    auto* field = static_cast<widgets::AdaptiveTextField*>(textField(key, label, holder));
    field->lineEdit()->setPlaceholderText(widgets::uiTexts().addStudentDateHint());
    row->addWidget(field, 1);
    // The button works on the same line edit, so a date set there reaches m_text like typed text.
    // Its callback rebuilds the form, which reads the date back from m_text.
    row->addWidget(new widgets::DatePickerButton(
                       field->lineEdit(), [this] { refresh(); }, std::nullopt, std::nullopt, holder),
        0, Qt::AlignVCenter);
    return holder;
}

// Gives a text field while no regions are loaded and a picker afterwards. The two keep their
// values apart: the text field in m_text, the picker in m_region or m_division.
QWidget* AdmissionFormPage::originFields(bool division, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString label = division ? texts.studentDivisionOfOrigin() : texts.studentRegionOfOrigin();
    const QString key = division ? u"division_of_origin"_s : u"region_of_origin"_s;
    if (m_regions.isEmpty())
        return textField(key, label, parent);
    QList<widgets::PickerOption<QString>> options;
    const std::optional<QString>& value = division ? m_division : m_region;
    if (division) {
        for (const QString& name : domain::OriginRegions::divisionsOf(m_regions, m_region))
            options.append({name, name, {}, {}});
    } else {
        // The displayed name is also the value that gets stored. A region saved under its French
        // name is therefore missing from the English options when the names differ, and enters
        // through the fallback below.
        const bool french = texts.localeName() == u"fr";
        for (const domain::OriginRegion& region : std::as_const(m_regions)) {
            const QString name = french ? region.fr : region.en;
            options.append({name, name, {}, {}});
        }
    }
    // Decided before the stored value is added: a division kept from earlier is shown, but the
    // picker stays disabled when the chosen region offers no divisions.
    const bool enabled = !division || !options.isEmpty();
    // A stored value that the list does not hold stays the value, and is shown.
    if (value
        && std::none_of(options.cbegin(), options.cend(), [&](const auto& option) { return option.value == *value; }))
        options.append({*value, *value, {}, {}});
    auto* picker = new widgets::NullablePickerField<QString>(
        label, options, texts.commonNotSet(), value,
        [this, division](const std::optional<QString>& chosen) {
            // No other field depends on the division, so the form need not be rebuilt.
            if (division) {
                m_division = chosen;
                return;
            }
            m_region = chosen;
            // The division belonged to the previous region, so it is cleared. The rebuild then
            // fills the division picker for the new region.
            m_division.reset();
            refresh();
        },
        {}, enabled, parent);
    picker->setObjectName(division ? u"admissionDivision"_s : u"admissionRegion"_s);
    return picker;
}

// Creates a fresh set of widgets under the given parent on each call, so it is called once per
// body. Both layouts use it, which keeps their sections and field order the same.
QList<AdmissionSection> AdmissionFormPage::admissionSections(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The option values "male" and "female" are fixed codes; only their labels follow the
    // interface language.
    auto* gender = new widgets::NullablePickerField<QString>(
        &widgets::UiTexts::admissionsGender,
        {{u"male"_s, texts.addStudentGenderMale(), {}, {}}, {u"female"_s, texts.addStudentGenderFemale(), {}, {}}},
        texts.commonNotSet(), m_gender, [this](const std::optional<QString>& chosen) { m_gender = chosen; }, {}, true,
        parent);
    gender->setObjectName(u"admissionGender"_s);
    QList<widgets::PickerOption<QString>> classOptions;
    for (const auto& [id, name] : std::as_const(m_fields.classes))
        classOptions.append({id, name, {}, {}});
    auto* appliedClass = new widgets::NullablePickerField<QString>(
        &widgets::UiTexts::admissionsAppliedClass, classOptions, texts.commonNotSet(), m_subClassId,
        [this](const std::optional<QString>& chosen) { m_subClassId = chosen; }, {}, true, parent);
    appliedClass->setObjectName(u"admissionClass"_s);

    // Father and mother have the same six fields, told apart by the prefix of their keys: "mother"
    // with "phone" edits "mother_phone".
    const auto parentFields = [this, &texts, parent](const QString& prefix) {
        return QList<QWidget*> {
            textField(AdmissionDetail::parent(prefix, u"name"_s), texts.admissionsParentName(), parent),
            dateField(AdmissionDetail::parent(prefix, u"date_of_birth"_s), texts.admissionsParentDateOfBirth(), parent),
            textField(
                AdmissionDetail::parent(prefix, u"place_of_birth"_s), texts.admissionsParentPlaceOfBirth(), parent),
            textField(AdmissionDetail::parent(prefix, u"occupation"_s), texts.admissionsParentOccupation(), parent),
            textField(
                AdmissionDetail::parent(prefix, u"phone"_s), texts.admissionsParentPhone(), parent, Keyboard::phone),
            textField(
                AdmissionDetail::parent(prefix, u"email"_s), texts.admissionsParentEmail(), parent, Keyboard::email),
        };
    };

    // Only the first and last name are required. In the guardian section the name, phone and email
    // use the main keys, while the other four fields use detail names, so write sends them by
    // different routes.
    return {
        {texts.admissionsCandidate(), u"person_outline"_s,
            {textField(kFirst, texts.admissionsFirstName(), parent, Keyboard::name, true),
                textField(kLast, texts.admissionsLastName(), parent, Keyboard::name, true), gender,
                dateField(kDob, texts.admissionsDateOfBirth(), parent),
                textField(u"place_of_birth"_s, texts.admissionsPlaceOfBirth(), parent),
                textField(u"nationality"_s, texts.admissionsNationality(), parent), originFields(false, parent),
                originFields(true, parent), textField(u"home_address"_s, texts.admissionsHomeAddress(), parent),
                appliedClass}},
        {texts.admissionsPrevious(), u"history_edu"_s,
            {textField(kPrevSchool, texts.admissionsPreviousSchool(), parent),
                textField(kPrevClass, texts.admissionsPreviousClass(), parent)}},
        {texts.admissionsFather(), u"man"_s, parentFields(u"father"_s)},
        {texts.admissionsMother(), u"woman"_s, parentFields(u"mother"_s)},
        {texts.admissionsGuardianOther(), u"family_restroom"_s,
            {textField(u"guardian_relationship"_s, texts.admissionsGuardianRelationship(), parent),
                textField(kGuardianName, texts.admissionsParentName(), parent),
                dateField(u"guardian_date_of_birth"_s, texts.admissionsParentDateOfBirth(), parent),
                textField(u"guardian_place_of_birth"_s, texts.admissionsParentPlaceOfBirth(), parent),
                textField(u"guardian_occupation"_s, texts.admissionsParentOccupation(), parent),
                textField(kGuardianPhone, texts.admissionsParentPhone(), parent, Keyboard::phone),
                textField(kGuardianEmail, texts.admissionsParentEmail(), parent, Keyboard::email)}},
    };
}

// Upgrades the origin fields from free text to pickers when the school's country is covered.
// Otherwise m_regions stays empty, which is what originFields and write go by.
QCoro::Task<> AdmissionFormPage::loadRegions()
{
    // The page may be closed and deleted during either wait, so it is tested after each one before
    // a member is touched.
    const QPointer<AdmissionFormPage> self(this);
    std::optional<QString> country;
    try {
        QCoro::Task<std::optional<QString>> reading = schoolCountry(m_fields.schoolId);
        country = co_await std::move(reading);
    } catch (...) {
        co_return; // the school cannot be read: the origin fields stay free text
    }
    if (!self || !domain::OriginRegions::coversCountry(country))
        co_return;
    // A list that cannot be loaded is not caught here: it goes to the error reporter.
    QList<domain::OriginRegion> regions = co_await domain::OriginRegions::load();
    if (!self)
        co_return;
    m_regions = std::move(regions);
    refresh();
}

void AdmissionFormPage::save()
{
    // A second click or submit during a save stops here. Validation comes before the busy state,
    // so a refused form stays usable.
    if (m_saving || !m_form || !m_form->validate())
        return;
    // Set before write starts, so there is no moment in which another save could slip in.
    setSaving(true);
    async::run(write(), u"admission form"_s);
}

// Reads everything it needs from the page before the first wait, then touches the page again only
// after checking that it still exists.
QCoro::Task<> AdmissionFormPage::write()
{
    const QPointer<AdmissionFormPage> self(this);
    AdmissionDetails details;
    for (const QString& name : AdmissionDetail::all())
        details.insert(name, m_text.value(name));
    // Must follow the loop: the pickers do not update m_text, so their choices have to replace the
    // entries the loop has just added. An unset picker stores none.
    if (!m_regions.isEmpty()) {
        details.insert(u"region_of_origin"_s, m_region);
        details.insert(u"division_of_origin"_s, m_division);
    }
    // The names go over as typed, having passed the required check in save; the optional texts are
    // trimmed, and blank ones become none.
    ApplicationFields fields {.firstName = m_text.value(kFirst),
        .lastName = m_text.value(kLast),
        .dateOfBirth = trimmedOrNone(m_text.value(kDob)),
        .gender = m_gender,
        .guardianName = trimmedOrNone(m_text.value(kGuardianName)),
        .guardianPhone = trimmedOrNone(m_text.value(kGuardianPhone)),
        .guardianEmail = trimmedOrNone(m_text.value(kGuardianEmail)),
        .previousSchool = trimmedOrNone(m_text.value(kPrevSchool)),
        .previousClass = trimmedOrNone(m_text.value(kPrevClass)),
        .appliedSubClassId = m_subClassId};
    const auto repository = state::scopeFor(this).read(admissionsRepositoryProvider);
    std::exception_ptr failure;
    try {
        if (m_fields.existing) {
            // The form has no field for the notes, so the existing ones are handed back to keep
            // them through the update.
            QCoro::Task<> updating = repository->update(
                m_fields.existing->id, std::move(fields), m_fields.existing->notes, std::move(details));
            co_await std::move(updating);
        } else {
            QCoro::Task<QString> creating
                = repository->create(m_fields.schoolId, std::move(fields), std::move(details));
            co_await std::move(creating);
        }
    } catch (...) {
        // Kept instead of handled here, so that success and failure both pass the check for a
        // deleted page below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    // Releases the form before the outcome is shown: after a failure the page stays open with its
    // input and can be saved again.
    setSaving(false);
    if (failure) {
        widgets::showTransientMessage(this, errors::FriendlyError::from(failure, texts).oneLine());
        co_return;
    }
    widgets::showTransientMessage(this, texts.admissionsSaved());
    close();
}

// Announces the closing, then leaves deletion to the event loop. The page is thus still valid for
// the rest of the click handler or of write that called this.
void AdmissionFormPage::close()
{
    Q_EMIT closed();
    deleteLater();
}

// Loads the classes, shows the page and returns when the page is destroyed, whether it was saved
// or cancelled. A failure to load the classes reaches the caller before any page is made.
QCoro::Task<> showAdmissionForm(QWidget* context, std::function<void(std::unique_ptr<QWidget>)> push, QString schoolId,
    std::optional<Admission> existing)
{
    const QPointer<QWidget> screen(context);
    QCoro::Task<QList<std::pair<QString, QString>>> loading = admissionClasses(schoolId);
    QList<std::pair<QString, QString>> classes = co_await std::move(loading);
    if (!screen)
        co_return;
    // The school id is moved only now, after the class query that also needed it has finished.
    auto page = std::make_unique<AdmissionFormPage>(
        AdmissionFormPage::Fields {std::move(schoolId), std::move(classes), std::move(existing)});
    const async::Completion<> closed;
    // Tied to destruction and not to the closed signal, so the wait also ends when the page is
    // removed without close being called.
    QObject::connect(page.get(), &QObject::destroyed, [closed] { closed.resolve(); });
    if (push) {
        // Ownership passes to the page stack here, so the page must not be used through this
        // pointer afterwards.
        push(std::move(page));
    } else {
        // Without a page stack the form is a window of its own, under the screen's providers.
        state::scopeFor(screen).attach(page.get());
        // Closing the window by its frame must delete the page. Otherwise it would only be hidden,
        // destroyed would not fire and the wait below would not end.
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->resize(screen->window()->size());
        // Gives up ownership: from here the window deletes itself, through the attribute above or
        // through close.
        page.release()->show();
    }
    co_await closed;
}

} // namespace quillora::admissions
