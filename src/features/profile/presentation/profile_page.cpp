/*
 * Draws the user's own profile as an editable form and writes changes back through the profile
 * repository. Two watchers feed it: a new profile state replaces m_profile and redraws the whole
 * body, while a new picture address goes to the avatar alone. A redraw discards the body, so what
 * must survive it lives in the page's members, which the fields update as they change and are
 * filled from when rebuilt. Saving and uploading are coroutines that share m_busy; on success they
 * invalidate the providers, and the new state returns through the watchers.
 */
#include "features/profile/presentation/profile_page.h"

#include "core/async/run.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/watch.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/date_field.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/profile/data/profile_repository.h"
#include "features/profile/presentation/account_controls.h"
#include "features/profile/presentation/mfa_card.h"
#include "features/profile/presentation/profile_avatar.h"
#include "features/profile/presentation/profile_providers.h"

#include <QDate>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::profile {

namespace {

constexpr int bioLimit = 280;

// The text is fixed when the heading is made, so a new language reaches it only because render()
// builds the page again.
QLabel* sectionHeading(const QString& text, QWidget* parent)
{
    return widgets::makeLabel(text, theme::TextStyle::titleSmall, parent);
}

} // namespace

// Cancelling the dialog gives an empty path, which pickPhoto() takes as the sign to stop.
const state::Provider<PhotoPicker> photoPickerProvider = state::provider<PhotoPicker>(
    [](state::Ref&) -> PhotoPicker {
        return [](QWidget* context, const QString& filter) {
            return QFileDialog::getOpenFileName(context, QString(), QString(), filter);
        };
    },
    state::keepAlive);

ProfilePage::ProfilePage(SchoolSwitcherFactory schoolSwitcher, QWidget* parent)
    : QWidget(parent)
    , m_schoolSwitcher(std::move(schoolSwitcher))
{
    setObjectName(u"profile_page"_s);
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(0, 0, 0, 0);
    // Seeding comes before drawing, because buildForm() fills the fields from the members that
    // seed() sets.
    state::watch(this, myProfileProvider, [this](const state::AsyncValue<std::optional<Profile>>& profile) {
        m_profile = profile;
        if (const std::optional<Profile>* shown = profile.valueOrNull(); shown && *shown)
            seed(**shown);
        render();
    });
    state::watch(this, myAvatarUrlProvider, [this](const state::AsyncValue<std::optional<QString>>& url) {
        // While the first address is still being made, the avatar keeps what it has.
        if (url.isLoading() && !url.hasValue())
            return;
        const std::optional<QString>* value = url.valueOrNull();
        // A state without a value clears the address, which brings the initials back. The address
        // is also kept in the page, because each redraw makes a new avatar that has to be given
        // it.
        m_avatarUrl = value ? *value : std::nullopt;
        if (m_avatar)
            m_avatar->setUrl(m_avatarUrl);
    });
}

ProfilePage::~ProfilePage() = default;

// Copies the loaded profile into the edit members once in the page's life. Later loads, such as
// the one after a photo upload, return early here; otherwise they would overwrite what the user
// has typed but not saved.
void ProfilePage::seed(const Profile& profile)
{
    if (m_seeded)
        return;
    m_seeded = true;
    m_nameText = profile.fullName;
    m_phoneText = profile.phone.value_or(QString());
    m_bioText = profile.bio.value_or(QString());
    m_chosenSex = profile.sex;
    m_chosenDateOfBirth = profile.dateOfBirth;
}

void ProfilePage::changeEvent(QEvent* event)
{
    // The page is drawn again in the new language, with what the user has typed kept.
    if (event->type() == QEvent::LanguageChange)
        render();
    QWidget::changeEvent(event);
}

// Builds a new body for the current m_profile: a message on an error or without a profile, a
// spinner while there is no value, else the form.
void ProfilePage::render()
{
    // Deletion waits for the event loop, so a handler still running in the old body can finish
    // first.
    if (m_body)
        m_body->deleteLater();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"profile_scroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The build methods reach the column through m_body with unchecked casts, so the body must
    // stay a QScrollArea whose widget has a QVBoxLayout, and m_body must be set before they are
    // called.
    m_body = scroll;
    m_content->addWidget(scroll);
    auto* inner = new QWidget;
    scroll->setWidget(inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    // Tested before the value, so an error is shown even if the state also holds a profile.
    if (m_profile.hasError()) {
        buildUnavailable(m_profile.errorMessage());
        return;
    }
    const std::optional<Profile>* shown = m_profile.valueOrNull();
    if (!shown) {
        column->addStretch();
        column->addWidget(new widgets::ProgressSpinner(32, 3), 0, Qt::AlignCenter);
        column->addStretch();
        return;
    }
    // Loading has finished here, but there is no profile; the user gets a message instead of an
    // endless spinner.
    if (!*shown) {
        buildUnavailable(widgets::uiTexts().profileNotReady());
        return;
    }
    buildForm(**shown);
}

void ProfilePage::buildUnavailable(const QString& message)
{
    auto* column = static_cast<QVBoxLayout*>(static_cast<QScrollArea*>(m_body.data())->widget()->layout());
    auto* text = widgets::makeLabel(message, theme::TextStyle::bodyLarge);
    text->setObjectName(u"profile_unavailable"_s);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    // Kept available without a profile, so the user can still reach the account controls when the
    // form cannot be shown.
    addAccountControls();
    column->addStretch();
}

void ProfilePage::addAccountControls()
{
    auto* column = static_cast<QVBoxLayout*>(static_cast<QScrollArea*>(m_body.data())->widget()->layout());
    column->addSpacing(12);
    // The factory runs for each new body, because the switcher it makes is handed over to that
    // body's controls. An empty factory must not be called: std::function would throw.
    column->addWidget(new AccountControls(m_schoolSwitcher ? m_schoolSwitcher() : nullptr));
}

void ProfilePage::buildForm(const Profile& profile)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QWidget* inner = static_cast<QScrollArea*>(m_body.data())->widget();
    auto* column = static_cast<QVBoxLayout*>(inner->layout());
    column->addWidget(widgets::makeLabel(&widgets::UiTexts::profileTitle, theme::TextStyle::headlineSmall));

    // The picture.
    auto* pictureRow = new QHBoxLayout;
    m_avatar = new ProfileAvatar;
    m_avatar->setInitials(profile.initials());
    m_avatar->setUrl(m_avatarUrl);
    pictureRow->addWidget(m_avatar);
    auto* pictureSide = new QVBoxLayout;
    m_photoButton = widgets::makeButton(&widgets::UiTexts::profileChangePhoto, widgets::ButtonVariant::outlined);
    m_photoButton->setObjectName(u"profile_change_photo"_s);
    // The profile is captured by value, since the reference passed to buildForm() may be gone by
    // the time of the click.
    connect(m_photoButton, &QPushButton::clicked, this, [this, profile] {
        if (!m_busy)
            async::run(pickPhoto(profile), u"profile photo"_s);
    });
    pictureSide->addWidget(m_photoButton, 0, Qt::AlignLeft);
    auto* network = widgets::makeLabel(&widgets::UiTexts::profilePhotoNeedsNetwork, theme::TextStyle::bodySmall);
    network->setWordWrap(true);
    widgets::setTone(network, widgets::Tone::muted);
    pictureSide->addWidget(network);
    pictureRow->addLayout(pictureSide, 1);
    column->addLayout(pictureRow);

    // The form.
    m_form = new widgets::AdaptiveForm;
    auto* fields = new QWidget;
    auto* form = new QVBoxLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    form->addWidget(sectionHeading(texts.profileSectionAbout(), fields));
    const QString nameRequired = texts.profileNameRequired();
    // Spaces at the ends do not count: " A " trims to one character and is refused, "Al" passes.
    // An empty result means the name is valid.
    m_name = new widgets::AdaptiveTextField({.label = texts.profileFieldName(),
        .validator
        = [nameRequired](const QString& text) { return text.trimmed().size() < 2 ? nameRequired : QString(); },
        .keyboard = widgets::AdaptiveTextField::KeyboardType::name});
    m_name->setObjectName(u"profile_full_name"_s);
    m_name->setText(m_nameText);
    // Each change is copied to the page at once, so a redraw at any moment restores the latest
    // text. The phone and the bio work the same way.
    connect(m_name->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) { m_nameText = text; });
    form->addWidget(m_name);

    // Filled from the profile and never read back: save() does not pass an email on.
    auto* email = new widgets::AdaptiveTextField(
        {.label = texts.profileFieldEmail(), .helpText = texts.profileEmailReadOnly(), .enabled = false});
    email->setObjectName(u"profile_email"_s);
    email->setText(profile.email.value_or(QString()));
    form->addWidget(email);

    m_phone = new widgets::AdaptiveTextField(
        {.label = texts.profileFieldPhone(), .keyboard = widgets::AdaptiveTextField::KeyboardType::phone});
    m_phone->setObjectName(u"profile_phone"_s);
    m_phone->setText(m_phoneText);
    connect(m_phone->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) { m_phoneText = text; });
    form->addWidget(m_phone);

    // The kit's picker: a value changes only by a choice in its chooser, never by the wheel passing over.
    auto* sex = new widgets::NullablePickerField<QString>(&widgets::UiTexts::profileFieldSex,
        {{u"male"_s, texts.profileSexMale(), {}, {}}, {u"female"_s, texts.profileSexFemale(), {}, {}}}, u"-"_s,
        m_chosenSex, [this](const std::optional<QString>& chosen) { m_chosenSex = chosen; });
    sex->setObjectName(u"profile_sex"_s);
    form->addWidget(sex);

    form->addWidget(widgets::makeLabel(&widgets::UiTexts::profileFieldDob, theme::TextStyle::labelMedium, fields));
    auto* dateRow = new QHBoxLayout;
    m_dateOfBirth = new QLineEdit;
    m_dateOfBirth->setObjectName(u"profile_dob"_s);
    m_dateOfBirth->setReadOnly(true);
    m_dateOfBirth->setText(m_chosenDateOfBirth.value_or(QString()));
    const QDate today = QDate::currentDate();
    // Dates run from 1 January 120 years ago up to today: on 10 June 2025 that is 1 January 1905
    // to 10 June 2025. The callback takes the text of the read-only field as the choice, and an
    // empty text leaves the earlier choice alone.
    auto* pick = new widgets::DatePickerButton(
        m_dateOfBirth,
        [this] {
            if (m_dateOfBirth && !m_dateOfBirth->text().isEmpty())
                m_chosenDateOfBirth = m_dateOfBirth->text();
        },
        QDate(today.year() - 120, 1, 1), today);
    m_dateButton = pick;
    dateRow->addWidget(m_dateOfBirth, 1);
    dateRow->addWidget(pick);
    form->addLayout(dateRow);

    m_bio = new widgets::AdaptiveTextField({.label = texts.profileFieldBio(), .helpText = texts.profileBioHint()});
    m_bio->setObjectName(u"profile_bio"_s);
    m_bio->lineEdit()->setMaxLength(bioLimit);
    m_bio->setText(m_bioText);
    connect(m_bio->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) { m_bioText = text; });
    form->addWidget(m_bio);

    m_saveButton = widgets::makeButton(&widgets::UiTexts::profileSave, widgets::ButtonVariant::filled);
    m_saveButton->setObjectName(u"profile_save"_s);
    connect(m_saveButton, &QPushButton::clicked, this, [this, profile] {
        if (!m_busy)
            async::run(save(profile), u"profile save"_s);
    });
    form->addWidget(m_saveButton, 0, Qt::AlignLeft);
    m_form->setContent(fields);
    // Submitting the form does not pass through the save button, so disabling that button is not
    // enough and m_busy is tested here as well.
    m_form->setOnSubmit([this, profile] {
        if (!m_busy)
            async::run(save(profile), u"profile save"_s);
    });
    column->addWidget(m_form);

    column->addSpacing(12);
    column->addWidget(sectionHeading(texts.profileSectionAccount(), inner));
    column->addWidget(new MfaCard);
    addAccountControls();
    column->addStretch();
    // New buttons start enabled. A redraw in the middle of a save or an upload has to disable them
    // again.
    setBusy(m_busy);
}

// Sets the flag that the click and submit handlers test, and matches the buttons to it. The
// pointers are null when no form is shown, hence the check on each.
void ProfilePage::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* control : {static_cast<QWidget*>(m_saveButton.data()), static_cast<QWidget*>(m_photoButton.data()),
             m_dateButton.data()}) {
        if (control)
            control->setEnabled(!busy);
    }
}

// Validates the form, writes the edited profile and reports the result. The profile is taken by
// value so that it lives in the coroutine while the write is awaited.
QCoro::Task<> ProfilePage::save(Profile shown)
{
    if (!m_form || !m_form->validate())
        co_return;
    // The page can be destroyed during the await. The guard and the scope are therefore taken
    // beforehand, and no member is touched afterwards until the guard has been tested.
    const QPointer<ProfilePage> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    setBusy(true);
    bool saved = false;
    try {
        // The values go in by position: bio, date of birth, name, phone, sex. A date or sex that
        // was never chosen is passed as an empty text.
        const Profile written = shown.copyWith(m_bioText, m_chosenDateOfBirth.value_or(QString()), m_nameText,
            m_phoneText, m_chosenSex.value_or(QString()));
        const std::shared_ptr<const ProfileRepository> repository = scope.read(profileRepositoryProvider);
        QCoro::Task<> saving = repository->save(written);
        co_await std::move(saving);
        // Done only after the write has finished, so that the profile is read again with the new
        // values.
        scope.invalidate(myProfileProvider);
        saved = true;
    } catch (...) {
        saved = false;
    }
    if (!self)
        co_return;
    // In the interface language of now: it may have changed while the profile was being saved.
    const widgets::UiTexts& texts = widgets::uiTexts();
    widgets::showTransientMessage(this, saved ? texts.profileSaved() : texts.profileSaveFailed());
    setBusy(false);
}

// Asks for a picture file, uploads its bytes and has the profile and the picture address read
// again. Only a failure shows a message.
QCoro::Task<> ProfilePage::pickPhoto(Profile shown)
{
    const QPointer<ProfilePage> self(this);
    state::ProviderScope& scope = state::scopeFor(this);
    // Qt's filter syntax: a description, then the patterns in brackets. Only the description is
    // translated.
    const QString filter = widgets::uiTexts().profilePhotoFileType() + u" (*.png *.jpg *.jpeg *.webp)"_s;
    const QString file = scope.read(photoPickerProvider)(this, filter);
    // The native dialog runs its own event loop, so the page may be gone when it returns.
    if (file.isEmpty() || !self)
        co_return;
    setBusy(true);
    bool failed = false;
    try {
        QFile picture(file);
        // Thrown so that an unreadable file ends in the same failure message as a failed upload.
        if (!picture.open(QIODevice::ReadOnly))
            throw std::runtime_error("The picture could not be read");
        const QByteArray bytes = picture.readAll();
        const QString extension = avatarExtension(file);
        const std::shared_ptr<session::BackendClient> client = scope.read(session::backendClientProvider);
        const std::optional<session::User> user = client ? client->auth().currentUser() : std::nullopt;
        if (user) {
            const std::shared_ptr<const ProfileRepository> repository = scope.read(profileRepositoryProvider);
            QCoro::Task<QString> uploading = repository->uploadAvatar(user->id, bytes, extension, shown.id);
            co_await std::move(uploading);
            // The profile is read again for its picture path, and the address is dropped too, so
            // that a fresh one is made even if the path stays the same.
            scope.invalidate(myProfileProvider);
            scope.invalidate(myAvatarUrlProvider);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        widgets::showTransientMessage(this, widgets::uiTexts().profilePhotoFailed());
    setBusy(false);
}

} // namespace quillora::profile
