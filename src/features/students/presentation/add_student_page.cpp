/*
 * Runs the form that enrols a pupil or edits an existing record. The constructor lays out the
 * cards and two save controls, then starts the loads, which may end in any order; each therefore
 * stores its result in members and refreshes the pickers that exist by then. Typed values stay in
 * the text fields, while gender, class, region and division live in members written by picker
 * callbacks. save() validates, writes, and then either closes the page or reports the error and
 * unlocks the form. The page can be destroyed during a wait, so its coroutines check a QPointer
 * before using it again.
 */
#include "features/students/presentation/add_student_page.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/adaptive/window_size_watch.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/date_field.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/sticky_form_actions.h"
#include "core/widgets/two_column_grid.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "features/school/data/school_repository.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/domain/student_form_rules.h"
#include "features/students/domain/student_sign_up.h"
#include "features/students/presentation/student_cards.h"
#include "features/students/presentation/student_credentials.h"
#include "features/students/presentation/student_import_page.h"
#include "features/students/presentation/student_photo_field.h"
#include "features/students/presentation/student_providers.h"
#include "quillora_domain/people/gender.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace quillora::students {

namespace {

using repositories::optionalText;

using widgets::AdaptiveTextField;
namespace people = domain::people;

AdaptiveTextField* textField(QWidget* parent, const QString& name, QString label,
    AdaptiveTextField::Validator validator = {},
    AdaptiveTextField::KeyboardType keyboard = AdaptiveTextField::KeyboardType::text, QString help = {})
{
    AdaptiveTextField::Fields fields;
    fields.label = std::move(label);
    fields.validator = std::move(validator);
    fields.keyboard = keyboard;
    fields.helpText = std::move(help);
    auto* field = new AdaptiveTextField(fields, parent);
    field->setObjectName(name);
    return field;
}

// Two controls side by side from 520 wide, else one above the other.
QWidget* pair(QWidget* parent, QWidget* first, QWidget* second)
{
    auto* grid = new widgets::TwoColumnGrid(true, parent, 520);
    grid->setItems({first, second});
    return grid;
}

std::optional<QString> trimmedTextOrNone(const QString& text)
{
    // Spaces alone count as nothing typed, so a new record gets no value there rather than a blank
    // one.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

// The widgets are built first and the loads start last, because the loads write into those
// widgets. m_subClassId is read from m_fields, as `fields` has already been moved from; m_fields
// must therefore stay declared before it in the class.
AddStudentPage::AddStudentPage(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_subClassId(m_fields.initialSubClassId)
{
    setObjectName(u"addStudentPage"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* barBox = new QWidget(this);
    // The title label comes back through the second argument and stays without text until
    // setSaving fills it.
    QHBoxLayout* bar = pageTopBar(this, &m_title);
    bar->setContentsMargins(16, 12, 16, 8);
    barBox->setLayout(bar);
    m_import = widgets::makeButton(&widgets::UiTexts::addStudentImport, widgets::ButtonVariant::text, barBox);
    m_import->setObjectName(u"addStudentImport"_s);
    m_import->setIcon(theme::Icon::icon(u"upload_file"_s, theme::ColorRole::primary));
    connect(m_import, &QPushButton::clicked, this, &AddStudentPage::openImport);
    bar->addWidget(m_import);
    root->addWidget(barBox);

    auto* scrollHost = new QWidget(this);
    QVBoxLayout* column = widgets::fillWithPageColumn(scrollHost, 1100);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(16);
    root->addWidget(scrollHost, 1);

    m_form = new widgets::AdaptiveForm(scrollHost);
    auto* content = new QWidget(m_form);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(16);

    // The validators speak only while a save checks the form; typing afterwards clears what was shown.
    const auto checked = [this](std::function<QString(const QString&)> rule) {
        // The returned validator keeps its own copy of the rule, since it is called after this
        // constructor has ended, and looks up m_checking at each call.
        return [this, rule = std::move(rule)](const QString& text) { return m_checking ? rule(text) : QString(); };
    };
    // The message is fetched at each call instead of through the constructor's local `texts`,
    // which a stored validator must not capture by reference.
    const auto required = [](const QString& text) {
        return text.trimmed().isEmpty() ? widgets::uiTexts().addStudentRequired() : QString();
    };

    // Student.
    auto* student = new StudentCard(texts.studentSectionStudent(), 20, content);
    m_firstName = textField(
        student, u"firstName"_s, texts.addStudentFirstName(), checked(required), AdaptiveTextField::KeyboardType::name);
    m_lastName = textField(
        student, u"lastName"_s, texts.addStudentLastName(), checked(required), AdaptiveTextField::KeyboardType::name);
    student->body()->addWidget(pair(student, m_firstName, m_lastName));
    // Each option pairs the value to store with a translated label, so the saved gender does not
    // depend on the language shown.
    const QList<widgets::PickerOption<QString>> genders {
        {people::storedGender(people::Gender::female), texts.addStudentGenderFemale(), {}, {}},
        {people::storedGender(people::Gender::male), texts.addStudentGenderMale(), {}, {}}};
    // The callback keeps the choice in m_gender, and save() reads that member, not the picker. The
    // class picker works the same way with m_subClassId.
    m_genderPicker = new widgets::PickerField<QString>(
        &widgets::UiTexts::addStudentGender, [this](const QString& gender) { m_gender = gender; }, genders, m_gender,
        {}, student);
    m_genderPicker->setObjectName(u"genderPicker"_s);
    // It starts without options; loadClasses supplies them once the school's classes have been
    // read.
    m_classPicker = new widgets::PickerField<QString>(
        &widgets::UiTexts::addStudentClass, [this](const QString& id) { m_subClassId = id; }, {}, m_subClassId, {},
        student);
    m_classPicker->setObjectName(u"classPicker"_s);
    student->body()->addWidget(pair(student, m_genderPicker, m_classPicker));
    m_dateOfBirth
        = textField(student, u"dateOfBirth"_s, texts.addStudentDateOfBirth(), checked([](const QString& text) {
              switch (dateOfBirthProblem(text)) {
              case DateOfBirthProblem::missing:
                  return widgets::uiTexts().addStudentDateRequired();
              case DateOfBirthProblem::malformed:
                  return widgets::uiTexts().addStudentDateFormatError();
              case DateOfBirthProblem::none:
                  break;
              }
              return QString();
          }));
    m_dateOfBirth->lineEdit()->setPlaceholderText(texts.addStudentDateHint());
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(4);
    dateRow->addWidget(m_dateOfBirth, 1);
    // The button receives the field's own line edit, so the date has a single home, read by the
    // validator and by save().
    auto* calendar = new widgets::DatePickerButton(m_dateOfBirth->lineEdit(), {}, std::nullopt, std::nullopt, student);
    calendar->setObjectName(u"dateOfBirthPick"_s);
    dateRow->addWidget(calendar, 0, Qt::AlignTop);
    student->body()->addLayout(dateRow);

    // Parent or guardian.
    auto* family = new StudentCard(texts.studentSectionFamily(), 20, content);
    m_guardianName = textField(
        family, u"guardianName"_s, texts.addStudentGuardianName(), {}, AdaptiveTextField::KeyboardType::name);
    family->body()->addWidget(m_guardianName);
    m_guardianPhone = textField(
        family, u"guardianPhone"_s, texts.addStudentGuardianPhone(), {}, AdaptiveTextField::KeyboardType::phone);
    m_guardianEmail
        = textField(family, u"guardianEmail"_s, texts.addStudentGuardianEmail(), checked([](const QString& text) {
              return guardianEmailAccepted(text) ? QString() : widgets::uiTexts().addStudentInvalidEmail();
          }),
            AdaptiveTextField::KeyboardType::email, texts.addStudentGuardianEmailHelper());
    family->body()->addWidget(pair(family, m_guardianPhone, m_guardianEmail));

    // Origin.
    auto* origin = new StudentCard(texts.studentSectionOrigin(), 20, content);
    m_placeOfBirth = textField(origin, u"placeOfBirth"_s, texts.studentPlaceOfBirth());
    origin->body()->addWidget(m_placeOfBirth);
    // A layout of its own reserves the place between the place of birth and the previous class,
    // where the region and division pickers may be added later.
    m_originBox = new QVBoxLayout;
    m_originBox->setContentsMargins(0, 0, 0, 0);
    m_originBox->setSpacing(10);
    origin->body()->addLayout(m_originBox);
    // Free text is the starting form of the origin. buildOriginFields hides these two fields when
    // a list of regions has been loaded, but they remain as the fallback.
    m_regionText = textField(origin, u"regionText"_s, texts.studentRegionOfOrigin());
    m_divisionText = textField(origin, u"divisionText"_s, texts.studentDivisionOfOrigin());
    m_originBox->addWidget(m_regionText);
    m_originBox->addWidget(m_divisionText);
    m_previousClass = textField(origin, u"previousClass"_s, texts.addStudentPreviousClass());
    origin->body()->addWidget(m_previousClass);

    // Photo.
    m_photoCard = new StudentCard(QString(), 20, content);
    // This needs m_photoCard and both name fields, so it comes after them. An edit calls it again
    // once the stored paths are known.
    buildPhotoField(std::nullopt, std::nullopt);

    // Side by side, the photo and origin take 4 parts of the width and the pupil and family 6. In
    // a single column the origin moves to the end, after the family.
    CardColumns::Arrangement arrangement;
    arrangement.left = {m_photoCard, origin};
    arrangement.right = {student, family};
    arrangement.leftStretch = 4;
    arrangement.rightStretch = 6;
    arrangement.single = {m_photoCard, student, family, origin};
    m_columns = new CardColumns(arrangement, 16, 16, 900, content);
    contentColumn->addWidget(m_columns);

    // The button has no text yet; setSaving gives it the page title.
    m_saveButton = widgets::makeButton(QString(), widgets::ButtonVariant::filled, content);
    m_saveButton->setObjectName(u"addStudentSave"_s);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { async::run(save(), u"enrolment"_s); });
    contentColumn->addWidget(m_saveButton, 0, Qt::AlignRight);
    m_form->setContent(content);
    column->addWidget(m_form);

    // Without a ready database the sticky bar gets no action, the counterpart of the disabled
    // state that setSaving gives the other button.
    const std::function<void()> action
        = local::powerSyncReady ? std::function<void()>([this] { async::run(save(), u"enrolment"_s); }) : nullptr;
    m_sticky = new widgets::StickyFormActions(QString(), action, u"person_add"_s, this);
    m_sticky->setObjectName(u"addStudentSticky"_s);
    root->addWidget(m_sticky);

    // m_photo is looked up at each change because buildPhotoField replaces the widget; a captured
    // pointer would be left dangling.
    for (AdaptiveTextField* name : {m_firstName, m_lastName})
        connect(name->lineEdit(), &QLineEdit::textChanged, this, [this] {
            if (m_photo)
                m_photo->setNames(m_firstName->text(), m_lastName->text());
        });

    new adaptive::WindowSizeWatch(this, [this](QSize) { applyShape(); });
    // This call also gives the title and both save controls their first texts and states, so all
    // of them must exist by now.
    setSaving(false);
    applyShape();

    // The three loads start together and each fills its own part.
    async::run(loadClasses(), u"enrolment classes"_s);
    loadRegions();
    if (isEditing())
        async::run(loadExisting(), u"enrolment record"_s);
}

AddStudentPage::~AddStudentPage() = default;

QString AddStudentPage::pageTitle() const
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // One text serves as the heading and as the label of both save controls.
    return isEditing() ? texts.studentsEditTitle() : texts.addStudentTitle();
}

void AddStudentPage::changeEvent(QEvent* event)
{
    // Passing the current state back in renews the texts that setSaving assigned without changing
    // whether the form is busy.
    if (event->type() == QEvent::LanguageChange)
        setSaving(m_saving);
    QWidget::changeEvent(event);
}

void AddStudentPage::applyShape()
{
    // Exactly one of the two save controls is visible at any width; both start the same save().
    const bool mobile = adaptive::AdaptiveScreen::isMobile(this);
    m_saveButton->setVisible(!mobile);
    m_sticky->setVisible(mobile);
}

void AddStudentPage::setSaving(bool saving)
{
    // The flag does more than drive the display: save() returns at once while it is set, and
    // buildPhotoField passes it to a new photo field.
    m_saving = saving;
    const QString title = pageTitle();
    m_title->setText(title);
    m_saveButton->setText(title);
    m_saveButton->setIcon(saving ? QIcon() : theme::Icon::icon(u"save"_s, theme::ColorRole::onPrimary));
    m_saveButton->setEnabled(!saving && local::powerSyncReady);
    m_sticky->button()->setText(title);
    m_sticky->setBusy(saving);
    if (m_photo)
        m_photo->setSaving(saving);
}

void AddStudentPage::loadDone()
{
    // A load adds one when it ends, even if it failed, so the full count is 2 for an enrolment and
    // 3 for an edit.
    ++m_loadsDone;
}

QCoro::Task<> AddStudentPage::loadClasses()
{
    QPointer self(this);
    const auto repository = state::scopeFor(this).read(studentRepositoryProvider);
    QList<std::pair<QString, QString>> classes;
    try {
        classes = co_await repository->subClasses(m_fields.schoolId);
    } catch (...) {
        // A failed load leaves the picker empty.
    }
    if (!self)
        co_return;
    m_classes = classes;
    // A new pupil without a given class gets the first of the list. An edit gets no such default,
    // or saving it could put a pupil without a class into one.
    if (!isEditing() && !m_subClassId && !m_classes.isEmpty())
        m_subClassId = m_classes.first().first;
    QList<widgets::PickerOption<QString>> options;
    for (const auto& [id, name] : m_classes)
        options.append({id, name, {}, {}});
    m_classPicker->setOptions(options);
    // The choice is set again because loadExisting may have put the pupil's class into
    // m_subClassId while the picker still had no options.
    m_classPicker->setInitialValue(m_subClassId);
    loadDone();
}

void AddStudentPage::loadRegions()
{
    // The first value of the school's record decides, once.
    state::watch(this, school::schoolProvider(m_fields.schoolId),
        [this](const state::AsyncValue<std::optional<school::SchoolView>>& value) {
            // The watch can report again when the school's record changes; the flag keeps a later
            // report from replacing the origin controls under the user.
            if (m_regionsAsked || value.isLoading())
                return;
            m_regionsAsked = true;
            // A school that could not be read is treated like one whose country has no list: the
            // origin stays free text and the load still counts as done.
            const std::optional<school::SchoolView> view = value.hasValue() ? value.value() : std::nullopt;
            if (view && domain::OriginRegions::coversCountry(view->country))
                async::run(applyRegions(), u"enrolment regions"_s);
            else
                loadDone();
        });
}

QCoro::Task<> AddStudentPage::applyRegions()
{
    QPointer self(this);
    QList<domain::OriginRegion> regions;
    try {
        regions = co_await domain::OriginRegions::load();
    } catch (...) {
        // Without the list the origin stays free text.
    }
    if (!self)
        co_return;
    // A non-empty m_regions switches regionOfOrigin() and divisionOfOrigin() from the text fields
    // to the picked values. The pickers are built right after it, with no wait between, so a save
    // cannot fall between the two.
    m_regions = regions;
    buildOriginFields();
    loadDone();
}

void AddStudentPage::buildOriginFields()
{
    if (m_regions.isEmpty())
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_regionText->hide();
    m_divisionText->hide();
    const bool french = texts.localeName().startsWith(u"fr"_s);
    QList<widgets::PickerOption<QString>> options;
    for (const domain::OriginRegion& region : m_regions) {
        // The name is both value and label, so the region saved is the text shown, French or
        // English by locale.
        const QString name = french ? region.fr : region.en;
        options.append({name, name, {}, {}});
    }
    // The picker is created once; a further call only renews its options and value below.
    if (!m_regionPicker) {
        m_regionPicker = new widgets::PickerField<QString>(
            &widgets::UiTexts::studentRegionOfOrigin,
            [this](const QString& region) {
                m_region = region;
                // A division belongs to one region, so the old choice is cleared before the
                // division picker is rebuilt from the new m_region.
                m_division.reset();
                rebuildDivisionPicker();
            },
            options, m_region, {}, m_regionText->parentWidget());
        m_regionPicker->setObjectName(u"regionPicker"_s);
        m_originBox->addWidget(m_regionPicker);
        m_regionPicker->show();
    }
    m_regionPicker->setOptions(options);
    m_regionPicker->setInitialValue(m_region);
    rebuildDivisionPicker();
}

void AddStudentPage::rebuildDivisionPicker()
{
    if (m_regions.isEmpty())
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QStringList divisions = domain::OriginRegions::divisionsOf(m_regions, m_region);
    QList<widgets::PickerOption<QString>> options;
    for (const QString& division : divisions)
        options.append({division, division, {}, {}});
    widgets::PickerField<QString>::Options fieldOptions;
    // With no region chosen, or one without divisions, there is nothing to pick and the control is
    // disabled; the hint appears only in the first case.
    fieldOptions.enabled = !options.isEmpty();
    if (!m_region)
        fieldOptions.hint = texts.studentChooseRegionFirst();
    // The hint and enabled state are handed over at construction, so a change of region makes a
    // new picker instead of altering the old one.
    auto* division = new widgets::PickerField<QString>(
        &widgets::UiTexts::studentDivisionOfOrigin, [this](const QString& chosen) { m_division = chosen; }, options,
        m_division, fieldOptions, m_regionText->parentWidget());
    division->setObjectName(u"divisionPicker"_s);
    if (m_divisionPicker) {
        // The new picker takes the old one's place in the layout. The old one is deleted later,
        // from the event loop, so that events still under way do not meet a destroyed widget.
        m_originBox->replaceWidget(m_divisionPicker, division);
        m_divisionPicker->deleteLater();
    } else {
        m_originBox->addWidget(division);
    }
    division->show();
    m_divisionPicker = division;
}

QCoro::Task<> AddStudentPage::loadExisting()
{
    QPointer self(this);
    const auto repository = state::scopeFor(this).read(studentRepositoryProvider);
    std::optional<local::Row> row;
    try {
        // The dereference needs a student id, which is why the constructor starts this load only
        // when editing.
        row = co_await repository->details(*m_fields.studentId);
    } catch (...) {
        // The form stays empty.
    }
    if (!self)
        co_return;
    if (row) {
        const auto text = [&row](const char* column) { return row->value(QString::fromLatin1(column)).toString(); };
        m_firstName->setText(text("first_name"));
        m_lastName->setText(text("last_name"));
        m_dateOfBirth->setText(text("date_of_birth"));
        m_guardianName->setText(text("guardian_name"));
        m_guardianPhone->setText(text("guardian_phone"));
        m_guardianEmail->setText(text("guardian_email"));
        m_previousClass->setText(text("previous_class"));
        m_placeOfBirth->setText(text("place_of_birth"));
        // Older records may keep "male" or "female": the picker shows them as the stored letter.
        if (const std::optional<QString> gender = people::storedGenderOf(text("gender")))
            m_gender = *gender;
        m_genderPicker->setInitialValue(m_gender);
        // A record without a class leaves m_subClassId as it was, so an initial class given to the
        // page stays selected.
        if (const auto stored = optionalText(row->value(u"current_sub_class_id"_s)))
            m_subClassId = stored;
        m_classPicker->setInitialValue(m_subClassId);
        // The origin goes into the members and the text fields alike, because the regions may
        // arrive before or after this record. Pickers that already exist are refreshed below;
        // otherwise buildOriginFields reads the members when it creates them.
        m_region = optionalText(row->value(u"region_of_origin"_s));
        m_division = optionalText(row->value(u"division_of_origin"_s));
        m_regionText->setText(m_region.value_or(QString()));
        m_divisionText->setText(m_division.value_or(QString()));
        if (m_regionPicker) {
            m_regionPicker->setInitialValue(m_region);
            rebuildDivisionPicker();
        }
        buildPhotoField(optionalText(row->value(u"photo_path"_s)), optionalText(row->value(u"photo_thumb_path"_s)));
    }
    loadDone();
}

void AddStudentPage::buildPhotoField(std::optional<QString> photoPath, std::optional<QString> thumbPath)
{
    // Deletion is deferred and m_photo is reassigned below before control returns to the event
    // loop, so it never points to a deleted widget.
    if (m_photo)
        m_photo->deleteLater();
    const auto existing
        = StudentPhotoRepository::refFor(photoPath, m_fields.schoolId, thumbPath, media::MediaKind::full);
    m_photo = new StudentPhotoField(existing, m_photoCard);
    // A new field knows neither the names nor the busy state, and the text signals only report
    // later changes, so both are handed over here.
    m_photo->setNames(m_firstName->text(), m_lastName->text());
    m_photo->setSaving(m_saving);
    m_photoCard->body()->addWidget(m_photo);
}

std::optional<QString> AddStudentPage::regionOfOrigin() const
{
    // Without a list the typed text is returned, even when empty; with one, the picked region, or
    // none if nothing was picked.
    return m_regions.isEmpty() ? std::optional(m_regionText->text()) : m_region;
}

std::optional<QString> AddStudentPage::divisionOfOrigin() const
{
    // The test is the same as in regionOfOrigin(), so region and division always come from the
    // same kind of control.
    return m_regions.isEmpty() ? std::optional(m_divisionText->text()) : m_division;
}

void AddStudentPage::openImport()
{
    // The unique_ptr owns the host and its child widgets until openOver takes it over.
    auto page = std::make_unique<QWidget>();
    page->setObjectName(u"studentImportHost"_s);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(0, 0, 0, 0);
    QLabel* title = nullptr;
    QHBoxLayout* bar = pageTopBar(page.get(), &title);
    bar->setContentsMargins(16, 12, 16, 8);
    widgets::bindText(title, &widgets::UiTexts::addStudentImport);
    column->addLayout(bar);
    column->addWidget(new StudentImportPage(m_fields.schoolId, page.get()), 1);
    openOver(this, std::move(page));
}

void AddStudentPage::finish()
{
    // The signal goes out while the page is intact. deleteLater, unlike a direct delete, lets the
    // save() that called this method return first.
    Q_EMIT finished(true);
    deleteLater();
}

QCoro::Task<> AddStudentPage::attachPhoto(QString studentId)
{
    // Only a picture chosen here is stored; the photo store is not needed otherwise.
    if (!m_photo || !m_photo->chosen())
        co_return;
    const auto photos = state::scopeFor(this).read(studentPhotoRepositoryProvider);
    co_await m_photo->attach(*photos, m_fields.schoolId, studentId);
}

QCoro::Task<> AddStudentPage::save()
{
    // Both save controls and repeated clicks lead here. There is no wait between this test and
    // setSaving(true), so a second call cannot slip past it.
    if (m_saving)
        co_return;
    // The flag is raised only around validate(), which runs the validators; left on, it would make
    // them complain while the user types.
    m_checking = true;
    const bool valid = m_form->validate();
    m_checking = false;
    if (!valid)
        co_return;
    QPointer self(this);
    setSaving(true);
    const auto repository = state::scopeFor(this).read(studentRepositoryProvider);
    // The texts are copied before the first wait, so the sheet shown after an enrolment describes
    // what was submitted.
    const EnrolmentForm form {m_firstName->text(), m_lastName->text(), m_dateOfBirth->text(), m_guardianName->text(),
        m_guardianPhone->text(), m_guardianEmail->text()};
    const QString schoolId = m_fields.schoolId;
    std::optional<QString> failure;
    try {
        if (isEditing()) {
            const QString id = *m_fields.studentId;
            const StudentOrigin origin {
                m_previousClass->text(), m_placeOfBirth->text(), regionOfOrigin(), divisionOfOrigin()};
            // The date is trimmed here because dateOfBirthProblem accepts one with blanks around
            // it.
            co_await repository->updateStudent(id, form.firstName, form.lastName, m_gender, form.dateOfBirth.trimmed(),
                m_subClassId, form.guardianName, form.guardianPhone, form.guardianEmail, origin);
            // The record is already written at this point; if the page has gone, only the photo is
            // skipped.
            if (self)
                co_await attachPhoto(id);
            if (!self)
                co_return;
            // The message is shown on the window because finish() is about to delete this page; a
            // failure below uses the page itself, which stays.
            widgets::showTransientMessage(window(), widgets::uiTexts().commonSaved());
            finish();
            co_return;
        }
        const NewStudent student {schoolId, form.firstName, form.lastName, m_gender, form.dateOfBirth.trimmed(),
            m_subClassId, trimmedTextOrNone(form.guardianName), trimmedTextOrNone(form.guardianPhone),
            trimmedTextOrNone(form.guardianEmail),
            {trimmedTextOrNone(m_previousClass->text()), m_placeOfBirth->text(), regionOfOrigin(), divisionOfOrigin()}};
        const auto enrolment = studentEnrolmentIn(state::scopeFor(this));
        // The photo chosen here is stored as soon as the row is, while the page is still there.
        const StudentEnrolment::AfterSave storePhoto = [self](QString id) -> QCoro::Task<> {
            // The pointer is tested here as well, since the enrolment may call back after the page
            // has been closed.
            if (self)
                co_await self->attachPhoto(id);
        };
        // `student` and `storePhoto` are locals of this coroutine and so outlive the awaited task.
        // The callback needs that: a lambda coroutine reads its captures from the lambda object,
        // not from its own frame.
        QCoro::Task<Enrolment> enrolling = enrolment->enrol(student, storePhoto);
        const Enrolment enrolled = co_await std::move(enrolling);
        if (!self)
            co_return;
        // finish() waits until the sheet's task has ended, so the page under it is not deleted
        // while the codes are on show.
        co_await showStudentEnrolledSheet(this, enrolledStudent(form, enrolled.studentCode, enrolled.linkedParents));
        if (!self)
            co_return;
        finish();
        co_return;
    } catch (...) {
        // The error is only turned into text here; it is shown below, once the page is known to
        // exist.
        failure = errors::FriendlyError::from(std::current_exception(), widgets::uiTexts()).oneLine();
    }
    if (!self)
        co_return;
    if (failure)
        widgets::showTransientMessage(this, *failure);
    // Only a failed save gets this far, since both successful paths have returned. The fields keep
    // their contents, so the user can try again.
    setSaving(false);
}

} // namespace quillora::students
