/*
 * Edits one person's signature profile as a form inside an app sheet. The constructor builds the
 * widgets, draws the loading state through refresh and starts load, which fills the fields and the
 * previews. After that, pick and remove change a Picture in memory, and save sends the texts and
 * both pictures in one call before closing the sheet. Visibility, button states, previews and the
 * error line follow from m_loading, m_saving, m_message and the two Pictures, so change those
 * first and then call refresh. The form may be destroyed during a wait, so a QPointer is checked
 * before its members are touched again.
 */
#include "features/reportcards/presentation/signature_profile_sheet.h"

#include "core/async/run.h"
#include "core/platform/file_selector.h"
#include "core/state/provider_scope.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "features/reportcards/presentation/report_providers.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

SignatureForm::SignatureForm(QString schoolId, QString personId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_personId(std::move(personId))
{
    setObjectName(u"signatureForm"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_spinner = new QWidget(this);
    auto* spinnerRow = new QVBoxLayout(m_spinner);
    spinnerRow->setContentsMargins(0, 24, 0, 24);
    spinnerRow->addWidget(
        new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, m_spinner), 0, Qt::AlignCenter);
    column->addWidget(m_spinner);

    // The body and the spinner share one column, and refresh shows exactly one of them.
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    auto* intro = widgets::makeLabel(&widgets::UiTexts::sigIntro, theme::TextStyle::bodyMedium, m_body);
    intro->setWordWrap(true);
    body->addWidget(intro);
    m_name = new widgets::AdaptiveTextField(
        {.label = texts.sigFullName(), .keyboard = widgets::AdaptiveTextField::KeyboardType::name}, m_body);
    m_name->setObjectName(u"sig-name"_s);
    body->addWidget(m_name);
    m_title = new widgets::AdaptiveTextField({.label = texts.sigTitleField()}, m_body);
    m_title->setObjectName(u"sig-title"_s);
    m_title->lineEdit()->setPlaceholderText(texts.sigTitleHint());
    body->addWidget(m_title);
    body->addWidget(makeBlock(u"signature"_s, texts.sigSignature()));
    body->addWidget(makeBlock(u"stamp"_s, texts.sigStamp()));
    auto* note = widgets::makeLabel(&widgets::UiTexts::sigDateNote, theme::TextStyle::bodySmall, m_body);
    note->setWordWrap(true);
    widgets::setTone(note, widgets::Tone::muted);
    body->addWidget(note);
    m_messageLabel = widgets::makeLabel({}, theme::TextStyle::bodyMedium, m_body);
    m_messageLabel->setObjectName(u"sig-message"_s);
    m_messageLabel->setWordWrap(true);
    widgets::setTone(m_messageLabel, widgets::Tone::error);
    body->addWidget(m_messageLabel);
    auto* saveRow = new QHBoxLayout;
    m_save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled, m_body);
    m_save->setObjectName(u"sig-save"_s);
    // The spinner lies inside the button, whose text is emptied during a save, so it turns where
    // the label was.
    auto* saveLayout = new QHBoxLayout(m_save);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    m_saveSpinner = new widgets::ProgressSpinner(16, 2, theme::ColorRole::onPrimary, m_save);
    saveLayout->addWidget(m_saveSpinner, 0, Qt::AlignCenter);
    connect(m_save, &QPushButton::clicked, this,
        [this] { async::run([this]() -> QCoro::Task<> { co_await save(); }, u"signature save"_s); });
    saveRow->addStretch(1);
    saveRow->addWidget(m_save);
    body->addLayout(saveRow);
    column->addWidget(m_body);
    // refresh uses the picture boxes, the buttons and the message label without null checks, so it
    // has to come after both makeBlock calls and the Save row. It comes before load so that the
    // spinner shows from the start, m_loading being true initially.
    refresh();
    async::run([this]() -> QCoro::Task<> { co_await load(); }, u"signature profile"_s);
}

QWidget* SignatureForm::makeBlock(const QString& kind, const QString& heading)
{
    // Only "stamp" selects m_stamp; any other kind falls to m_signature. This is a reference to
    // the member, so the widgets stored through it here are the ones refresh updates later.
    Picture& shown = picture(kind);
    auto* block = new QWidget(m_body);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    column->addWidget(widgets::makeLabel(heading, theme::TextStyle::titleSmall, block));
    auto* help = widgets::makeLabel(&widgets::UiTexts::sigImageHelp, theme::TextStyle::bodySmall, block);
    help->setWordWrap(true);
    widgets::setTone(help, widgets::Tone::muted);
    column->addWidget(help);
    shown.box = new QLabel(block);
    shown.box->setObjectName(u"sig-preview-"_s + kind);
    shown.box->setFixedHeight(110);
    shown.box->setAlignment(Qt::AlignCenter);
    // The paper the picture prints on, in either theme.
    shown.box->setStyleSheet(u"background: white; color: #5f6368; border: 1px solid #c4c7c5; border-radius: 8px;"_s);
    column->addWidget(shown.box);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    shown.pickButton = widgets::makeButton({}, widgets::ButtonVariant::outlined, block);
    shown.pickButton->setObjectName(u"sig-pick-"_s + kind);
    // The kind is captured by value, because the parameter is a reference that may not outlast
    // this call, while the clicks come later.
    connect(shown.pickButton, &QPushButton::clicked, this,
        [this, kind] { async::run([this, kind]() -> QCoro::Task<> { co_await pick(kind); }, u"signature picture"_s); });
    buttons->addWidget(shown.pickButton);
    shown.removeButton = widgets::makeButton(&widgets::UiTexts::sigRemove, widgets::ButtonVariant::text, block);
    shown.removeButton->setObjectName(u"sig-remove-"_s + kind);
    connect(shown.removeButton, &QPushButton::clicked, this, [this, kind] { remove(kind); });
    buttons->addWidget(shown.removeButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return block;
}

void SignatureForm::refresh()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    m_spinner->setVisible(m_loading);
    m_body->setVisible(!m_loading);
    for (Picture* shown : {&m_signature, &m_stamp}) {
        QPixmap pixmap;
        if (shown->preview)
            pixmap.loadFromData(*shown->preview);
        // The pixmap is null both without a preview and when the bytes cannot be decoded. The
        // first case shows the "none" text; the second leaves the box blank but still offers to
        // replace or remove the picture.
        if (pixmap.isNull()) {
            shown->box->setPixmap({});
            shown->box->setText(shown->preview ? QString() : texts.sigNone());
        } else {
            // A QLabel shows either text or a pixmap, and setting one clears the other, so the
            // pixmap has to be set last.
            shown->box->setText({});
            // The picture is fitted into 360 by 100 with its proportions kept, which leaves room
            // inside the box of height 110. A picture of 1200 by 600 becomes 200 by 100, and a
            // small one of 90 by 50 is enlarged to 180 by 100.
            shown->box->setPixmap(pixmap.scaled(QSize(360, 100), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        shown->pickButton->setText(shown->preview ? texts.sigReplace() : texts.sigUpload());
        shown->removeButton->setVisible(shown->preview.has_value());
        shown->pickButton->setEnabled(!m_saving);
        shown->removeButton->setEnabled(!m_saving);
    }
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QString() : texts.commonSave());
    m_saveSpinner->setVisible(m_saving);
}

void SignatureForm::setMessage(const QString& text)
{
    m_message = text;
    refresh();
}

QCoro::Task<> SignatureForm::load()
{
    const QPointer<SignatureForm> self(this);
    const std::shared_ptr<const SignatureProfileRepository> profiles
        = state::scopeFor(this).read(signatureProfileRepositoryProvider);
    try {
        auto reading = profiles->load(m_personId, m_schoolId);
        const std::optional<SignatureProfile> profile = co_await reading;
        if (!self)
            co_return;
        // Without a saved profile both fields are emptied and no pictures are read, so a
        // first-time signer gets a blank form and no error.
        m_name->setText(profile ? profile->fullName : QString());
        m_title->setText(profile && profile->title ? *profile->title : QString());
        if (profile) {
            auto signature = profiles->image(profile->signaturePath);
            // The bytes wait in a local until the form is known to be alive; only then are they
            // moved into the Picture.
            std::optional<QByteArray> signatureBytes = co_await signature;
            if (!self)
                co_return;
            m_signature.preview = std::move(signatureBytes);
            auto stamp = profiles->image(profile->stampPath);
            std::optional<QByteArray> stampBytes = co_await stamp;
            if (!self)
                co_return;
            m_stamp.preview = std::move(stampBytes);
        }
    } catch (...) {
        // A failure can also arrive after the sheet was closed, so the form is checked here before
        // it is touched.
        if (!self)
            co_return;
        m_name->setText({});
        // Set directly and not through setMessage, because the refresh at the end draws it
        // together with the end of loading.
        m_message = widgets::uiTexts().sigOffline();
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so an offline user gets the form with its message
    // and not an endless spinner. It also lets save run, which refuses while this flag is true.
    m_loading = false;
    refresh();
}

QCoro::Task<> SignatureForm::pick(QString kind)
{
    // A running save has already been given its pictures, so a new choice would come too late for
    // it.
    if (m_saving)
        co_return;
    const QPointer<SignatureForm> self(this);
    auto choosing = platform::openFile(u"images"_s, {u"png"_s, u"jpg"_s, u"jpeg"_s});
    const std::optional<QString> path = co_await choosing;
    if (!self || !path)
        co_return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray bytes = file.readAll();
    // A file of exactly the limit still passes. A refused file leaves the current picture as it
    // was, since the Picture is written only after all checks.
    if (bytes.size() > kSignaturePictureLimit) {
        setMessage(widgets::uiTexts().sigTooBig());
        co_return;
    }
    const std::optional<QString> ext = pictureExtension(*path, bytes);
    if (!ext) {
        setMessage(widgets::uiTexts().sigImageHelp());
        co_return;
    }
    Picture& shown = picture(kind);
    // chosen is what save sends, and preview is what refresh draws. Clearing removed makes a
    // removal followed by a new choice count as a replacement.
    shown.chosen = PickedPicture {bytes, *ext};
    shown.preview = bytes;
    shown.removed = false;
    refresh();
}

// Also drops a picture that was chosen but not saved yet: after pick and then remove, chosen is
// empty and removed is true.
void SignatureForm::remove(const QString& kind)
{
    Picture& shown = picture(kind);
    shown.preview.reset();
    shown.chosen.reset();
    shown.removed = true;
    refresh();
}

QCoro::Task<> SignatureForm::save()
{
    if (m_saving || m_loading)
        co_return;
    // A name made only of spaces is refused like an empty one; the title may stay blank.
    if (m_name->text().trimmed().isEmpty()) {
        setMessage(widgets::uiTexts().sigNameRequired());
        co_return;
    }
    const QPointer<SignatureForm> self(this);
    // Set before the first wait, so a second click during the save returns at the top.
    m_saving = true;
    m_message.clear();
    refresh();
    const std::shared_ptr<const SignatureProfileRepository> profiles
        = state::scopeFor(this).read(signatureProfileRepositoryProvider);
    try {
        // Each picture travels as two values. Untouched, chosen is empty and removed is false;
        // newly picked, chosen is filled and removed is false; taken away, chosen is empty and
        // removed is true. This keeps the three cases distinct for the repository.
        auto saving = profiles->save({m_schoolId, m_personId, m_name->text(), m_title->text(), m_signature.chosen,
            m_stamp.chosen, m_signature.removed, m_stamp.removed});
        co_await saving;
    } catch (...) {
        if (!self)
            co_return;
        // Cleared before setMessage, whose refresh then enables the buttons for another try. The
        // texts and chosen pictures stay in the form.
        m_saving = false;
        setMessage(widgets::uiTexts().sigSaveFailed());
        co_return;
    }
    if (!self)
        co_return;
    // The form is used again right after this signal, so a connected slot must not delete it
    // directly. m_saving stays true, which keeps another save from starting while the sheet
    // closes.
    Q_EMIT saved();
    if (widgets::AppSheet* sheet = widgets::AppSheet::of(this))
        sheet->finish(true);
}

QCoro::Task<bool> showSignatureProfileSheet(QWidget* context, QString personId, QString schoolId)
{
    auto showing = widgets::showAppSheet<bool>(
        context, widgets::uiTexts().sigTitle(), [personId, schoolId](widgets::AppSheet& sheet) -> QWidget* {
            // The form takes the school first, the reverse of this function's order; both are
            // strings, so a swap would still compile. The sheet is the Qt parent and deletes the
            // form with itself.
            return new SignatureForm(schoolId, personId, &sheet);
        });
    const std::optional<bool> saved = co_await showing;
    co_return saved.value_or(false);
}

} // namespace quillora::reportcards
