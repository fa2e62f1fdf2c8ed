/*
 * Runs the page on which a school's identity details are filled in, saved as a draft and submitted
 * for verification. Two watched providers feed it: the documents, and the school's record, whose
 * state selects the spinner, a message, the waiting page or the form. The form is built once, from
 * the first record; later only its branding and document sections are rebuilt. refresh() derives
 * the list of missing entries and the state of the buttons from the fields, m_school and m_busy.
 * Saving, submitting and uploading are coroutines that set the busy state, await the repository
 * and, if the page still exists, report the outcome.
 */
#include "features/school/presentation/kyc_page.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/platform/file_selector.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/theme/typography.h"
#include "core/widgets/document_language_selector.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/two_column_grid.h"
#include "features/school/data/school_repository.h"
#include "features/school/presentation/branding_picker_tile.h"
#include "features/school/presentation/kyc_labels.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::school {

namespace {

const l10n::AppLocalizations& texts()
{
    return widgets::uiTexts();
}

// The inner padding of a card; its fields sit two a row from a card width of 520.
constexpr int cardPadding = 16;
// The grid lies inside the card's padding, so the card width of 520 becomes 520 - 2 * 16 = 488
// when measured on the grid.
constexpr int twoFieldsFrom = 520 - 2 * cardPadding;

// Hands the card's layout back through `body`, below the title already added. The branding and
// document sections keep that layout in a member so that they can replace their content later.
QFrame* makeCard(const QString& title, QVBoxLayout*& body, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(u"kycCard"_s);
    card->setProperty("card", true);
    body = new QVBoxLayout(card);
    body->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    body->setSpacing(10);
    body->addWidget(widgets::makeLabel(title, theme::TextStyle::titleMedium, card));
    return card;
}

QString documentLabel(const QString& docType)
{
    if (docType == u"school_license")
        return texts().kycDocSchoolLicense();
    if (docType == u"principal_id")
        return texts().kycDocPrincipalId();
    // Serves the remaining kind, "teaching_license", and would also label any kind added to
    // documentKinds() without a case here.
    return texts().kycDocTeachingLicense();
}

} // namespace

// Creates the spinner, message and waiting pages and then starts watching. The form is left to
// showRecord(), because its fields and pickers take their starting values from the record.
KycPage::KycPage(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"kycPage"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_loading = new QWidget(this);
    m_loading->setObjectName(u"kycLoading"_s);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(new widgets::ProgressSpinner(32, 3, theme::ColorRole::primary, m_loading), 0, Qt::AlignCenter);
    // The first page added to a stacked widget becomes its current one, so the spinner shows until
    // something selects another page.
    m_stack->addWidget(m_loading);
    m_message = new QLabel(this);
    m_message->setObjectName(u"kycMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_stack->addWidget(m_message);

    m_waitingPage = new QWidget(this);
    m_waitingPage->setObjectName(u"kycWaiting"_s);
    auto* waiting = new QVBoxLayout(m_waitingPage);
    waiting->addStretch(1);
    auto* hourglass = new widgets::IconView(u"hourglass_top"_s, 48, theme::ColorRole::primary, m_waitingPage);
    waiting->addWidget(hourglass, 0, Qt::AlignHCenter);
    QLabel* title = widgets::makeLabel(texts().kycPendingTitle(), theme::TextStyle::titleLarge, m_waitingPage);
    title->setAlignment(Qt::AlignCenter);
    waiting->addWidget(title);
    m_pendingBody = widgets::makeLabel({}, theme::TextStyle::bodyMedium, m_waitingPage);
    m_pendingBody->setObjectName(u"kycPendingBody"_s);
    m_pendingBody->setWordWrap(true);
    m_pendingBody->setAlignment(Qt::AlignCenter);
    m_pendingBody->setMaximumWidth(520);
    // Centred by stretches, not by an alignment: an aligned item is not given the height its wrapped lines need.
    auto* bodyRow = new QHBoxLayout;
    bodyRow->addStretch(1);
    // With 100 parts against 1 + 1 the text takes nearly the whole width until it reaches its
    // maximum of 520; the stretches share what is left beyond that.
    bodyRow->addWidget(m_pendingBody, 100);
    bodyRow->addStretch(1);
    waiting->addLayout(bodyRow);
    waiting->addStretch(1);
    m_stack->addWidget(m_waitingPage);

    m_message->setText(texts().kycSchoolNotFound());
    state::watch(this, schoolDocumentsProvider(m_schoolId), [this](const state::AsyncValue<QList<SchoolDocView>>& v) {
        // While the list loads or after it failed, it counts as empty and the rows offer an
        // upload. Before the form exists the list is only stored, and buildForm() draws the rows
        // from it.
        m_documents = v.hasValue() ? v.value() : QList<SchoolDocView>();
        if (m_initialised)
            rebuildDocuments();
    });
    state::watch(this, schoolProvider(m_schoolId), [this](const state::AsyncValue<std::optional<SchoolView>>& v) {
        // The error is tested first, so it is shown even if the state still holds an earlier
        // value. The form stays in the stack with what was typed and comes back with the next
        // record.
        if (v.hasError()) {
            m_message->setText(errors::shownFailure(v.error(), texts(), u"reading the school"_s));
            m_stack->setCurrentWidget(m_message);
        } else if (v.hasValue()) {
            showRecord(v.value());
        } else {
            m_stack->setCurrentWidget(m_loading);
        }
    });
}

// Takes in each new version of the record. The first one fills the fields and builds the form;
// later ones leave the fields alone, so a record that arrives while the user types does not
// overwrite the input. The status then decides between the waiting page and the form.
void KycPage::showRecord(const std::optional<SchoolView>& school)
{
    if (!school) {
        m_message->setText(texts().kycSchoolNotFound());
        m_stack->setCurrentWidget(m_message);
        return;
    }
    // Has to be worked out before m_school is replaced, as it compares the old paths with the new
    // ones.
    const bool brandingChanged
        = !m_school || m_school->badgePath != school->badgePath || m_school->bannerPath != school->bannerPath;
    // Must come before buildForm(), because rebuildBranding() and refresh() return at once without
    // a school.
    m_school = school;
    if (!m_initialised) {
        // fill() creates the line edits that buildForm() then places in the cards, so the order of
        // the two calls is fixed.
        fill(*school);
        buildForm();
        m_initialised = true;
    } else if (brandingChanged) {
        rebuildBranding();
    }
    // A pending school sees the waiting page only. The form has been built all the same and is
    // shown as soon as a record with another status arrives.
    if (school->isPending()) {
        m_pendingBody->setText(texts().kycPendingBody(school->name));
        m_stack->setCurrentWidget(m_waitingPage);
        return;
    }
    // The panel needs both the rejected status and a reason that is not empty; a reason left on a
    // record with another status is not shown.
    const bool returned = school->isRejected() && school->rejectionReason && !school->rejectionReason->isEmpty();
    m_returned->setVisible(returned);
    if (returned)
        m_returnedText->setText(texts().kycReturnedForChanges(*school->rejectionReason));
    // The name and the badge come from the record, so a new record can change what is still
    // missing even when no field was edited.
    refresh();
    m_stack->setCurrentWidget(m_formPage);
}

// Creates one line edit for each Field and sets the starting choices of the pickers. The two
// arrays are matched with the enumeration by position, so a new field needs an entry at the same
// index in both of them, before Field::count.
void KycPage::fill(const SchoolView& school)
{
    const std::optional<QString> values[]
        = {school.country, school.region, school.city, school.address, school.ownerName, school.registrationNumber,
            QString::number(school.vicePrincipalCount.value_or(0)), school.principalName, school.principalPhone};
    const QString names[] = {u"country"_s, u"region"_s, u"city"_s, u"address"_s, u"ownerName"_s,
        u"registrationNumber"_s, u"vicePrincipals"_s, u"principalName"_s, u"principalPhone"_s};
    for (int i = 0; i < static_cast<int>(Field::count); ++i) {
        auto* field = new QLineEdit(values[i].value_or(QString()), this);
        // The prefix and the entry of `names` give the object name, such as "kycField_city".
        field->setObjectName(u"kycField_"_s + names[i]);
        m_fields.append(field);
    }
    // The defaults stand in for missing values: "secondary", 3 terms and "general". details()
    // passes these choices on with each save, so they are written even if the user never touched
    // them.
    m_type = school.type.value_or(u"secondary"_s);
    m_termCount = school.termCount.value_or(3);
    m_language = l10n::DocumentLanguage::fromCode(school.defaultLanguage);
    m_categories = school.categories.isEmpty() ? QStringList {u"general"_s} : school.categories;
}

// Builds the scrolling form from top to bottom and adds it to the stack without selecting it. It
// runs once and relies on the fields and choices set by fill(), on m_school and on the documents
// received so far.
void KycPage::buildForm()
{
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_formPage = scroll;
    auto* content = new QWidget(scroll);
    content->setMaximumWidth(980);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    QLabel* eyebrow = widgets::makeLabel(texts().kycOnboardingLabel(), theme::TextStyle::labelMedium, content);
    widgets::setTone(eyebrow, widgets::Tone::muted);
    column->addWidget(eyebrow);
    column->addWidget(widgets::makeLabel(texts().kycTitle(), theme::TextStyle::headlineSmall, content));
    QLabel* intro = widgets::makeLabel(texts().kycIntro(), theme::TextStyle::bodyMedium, content);
    intro->setWordWrap(true);
    column->addWidget(intro);
    m_returned = new QFrame(content);
    m_returned->setObjectName(u"kycReturnedPanel"_s);
    m_returned->setAttribute(Qt::WA_StyledBackground);
    // The colours are read from the theme at this moment and written into the style sheet. The
    // object name in the selectors limits them to this panel and its labels.
    m_returned->setStyleSheet(
        u"#kycReturnedPanel { background: %1; border-radius: 12px; } #kycReturnedPanel QLabel { color: %2; }"_s.arg(
            theme::themeColor(theme::ColorRole::errorContainer).name(),
            theme::themeColor(theme::ColorRole::onErrorContainer).name()));
    auto* returnedRow = new QHBoxLayout(m_returned);
    returnedRow->setContentsMargins(16, 12, 16, 12);
    returnedRow->addWidget(
        new widgets::IconView(u"error_outline"_s, 22, theme::ColorRole::onErrorContainer, m_returned), 0, Qt::AlignTop);
    m_returnedText = widgets::makeLabel({}, theme::TextStyle::bodyMedium, m_returned);
    m_returnedText->setObjectName(u"kycReturned"_s);
    m_returnedText->setWordWrap(true);
    returnedRow->addWidget(m_returnedText, 1);
    // Hidden until showRecord() finds a reason to show.
    m_returned->hide();
    column->addWidget(m_returned);

    // A card of fields, two a row when wide enough: the pickers given first, then the text fields.
    const auto fieldCard = [&](const QString& title, std::initializer_list<std::pair<Field, QString>> fields,
                               QList<QWidget*> cells = {}) {
        QVBoxLayout* body = nullptr;
        QFrame* card = makeCard(title, body, content);
        auto* grid = new widgets::TwoColumnGrid(true, card, twoFieldsFrom);
        grid->setObjectName(u"kycFieldGrid"_s);
        // The pickers are created with `content` as their parent, before their grid exists, and
        // move into it here.
        for (QWidget* cell : std::as_const(cells))
            cell->setParent(grid);
        for (const auto& [field, label] : fields) {
            auto* cell = new QWidget(grid);
            auto* cellLayout = new QVBoxLayout(cell);
            cellLayout->setContentsMargins(0, 0, 0, 0);
            cellLayout->setSpacing(4);
            // The edit from fill() changes its parent from the page to this cell, while m_fields
            // keeps pointing at it for refresh() and details().
            QLineEdit* edit = m_fields[static_cast<int>(field)];
            edit->setParent(cell);
            edit->setPlaceholderText(label);
            edit->setAccessibleName(label);
            cellLayout->addWidget(widgets::makeLabel(label, theme::TextStyle::labelMedium, cell));
            cellLayout->addWidget(edit);
            // Each edit updates the missing list and the submit button. An edit made before
            // m_submit exists has no effect, as refresh() returns early then.
            connect(edit, &QLineEdit::textChanged, this, &KycPage::refresh);
            cells.append(cell);
        }
        grid->setItems(std::move(cells));
        body->addWidget(grid);
        column->addWidget(card);
        // Returned so that the caller can add more below the grid, as the setup card does with the
        // language and the categories.
        return body;
    };
    fieldCard(texts().kycSectionLocation(),
        {{Field::country, texts().kycFieldCountry()}, {Field::region, texts().kycFieldRegion()},
            {Field::city, texts().kycFieldCity()}, {Field::address, texts().kycFieldAddress()}});
    fieldCard(texts().kycSectionOwnership(),
        {{Field::ownerName, texts().kycFieldOwnerName()},
            {Field::registrationNumber, texts().kycFieldRegistrationNumber()}});
    const QList<widgets::PickerOption<QString>> cycles = {{u"secondary"_s, u"Secondary only (first cycle)"_s, {}, {}},
        {u"high_school"_s, u"High school only (second cycle)"_s, {}, {}}, {u"both"_s, u"Both cycles"_s, {}, {}}};
    // The pickers only store the choice. They need no refresh(), because the completeness rule
    // does not look at the cycles or the number of terms.
    auto* cyclesField = new widgets::PickerField<QString>(
        texts().kycFieldCycles(), [this](const QString& value) { m_type = value; }, cycles, m_type, {}, content);
    cyclesField->setObjectName(u"kycCycles"_s);
    const QList<widgets::PickerOption<int>> terms = {
        {1, texts().kycTermsOne(), {}, {}}, {2, texts().kycTermsTwo(), {}, {}}, {3, texts().kycTermsThree(), {}, {}}};
    auto* termsField = new widgets::PickerField<int>(
        texts().kycFieldTermsPerYear(), [this](const int& value) { m_termCount = value; }, terms, m_termCount, {},
        content);
    termsField->setObjectName(u"kycTerms"_s);
    QVBoxLayout* setup = fieldCard(texts().kycSectionSetup(),
        {{Field::vicePrincipals, texts().kycFieldVicePrincipalCount()}}, {cyclesField, termsField});
    // The hint guides on-screen keyboards but does not validate, so details() still has to cope
    // with text that is no number.
    m_fields[static_cast<int>(Field::vicePrincipals)]->setInputMethodHints(Qt::ImhDigitsOnly);
    setup->addWidget(
        widgets::makeLabel(texts().onboardingSchoolLanguageLabel(), theme::TextStyle::labelMedium, content));
    setup->addWidget(new widgets::DocumentLanguageSelector(
        m_language, [this](l10n::DocumentLanguage language) { m_language = language; },
        {l10n::DocumentLanguage::en, l10n::DocumentLanguage::fr, l10n::DocumentLanguage::bilingual}, true, content));
    QLabel* languageHelp
        = widgets::makeLabel(texts().onboardingSchoolLanguageHelp(), theme::TextStyle::bodySmall, content);
    languageHelp->setWordWrap(true);
    widgets::setTone(languageHelp, widgets::Tone::muted);
    setup->addWidget(languageHelp);
    setup->addWidget(widgets::makeLabel(texts().kycCategoriesLabel(), theme::TextStyle::labelMedium, content));
    auto* chips = new QHBoxLayout;
    const std::pair<QString, QString> categories[] = {{u"general"_s, texts().kycCategoryGeneral()},
        {u"commercial"_s, texts().kycCategoryCommercial()}, {u"technical"_s, texts().kycCategoryTechnical()}};
    for (const auto& [value, label] : categories) {
        auto* chip = new QPushButton(label, content);
        chip->setObjectName(u"kycCategory_"_s + value);
        chip->setProperty("segment", u"chip"_s);
        chip->setCheckable(true);
        // Puts the chip's checked state and its icon in line with the selection; used for the
        // first display and after each click.
        const auto show = [chip](bool selected) {
            chip->setChecked(selected);
            chip->setIcon(selected ? theme::Icon::icon(u"check"_s, theme::ColorRole::onSecondaryContainer) : QIcon());
        };
        show(m_categories.contains(value));
        // The button has already toggled itself when this runs. At least one category must stay:
        // with only "general" held, unchecking it removes nothing, and show() checks the chip
        // again because the list still contains it. setChecked() does not emit clicked, so this
        // does not call itself.
        connect(chip, &QPushButton::clicked, this, [this, show, value = value](bool checked) {
            if (checked && !m_categories.contains(value))
                m_categories.append(value);
            else if (!checked && m_categories.size() > 1)
                m_categories.removeAll(value);
            show(m_categories.contains(value));
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    setup->addLayout(chips);
    fieldCard(texts().kycSectionPrincipal(),
        {{Field::principalName, texts().kycFieldPrincipalName()},
            {Field::principalPhone, texts().kycFieldPrincipalPhone()}});
    m_fields[static_cast<int>(Field::principalPhone)]->setInputMethodHints(Qt::ImhDialableCharactersOnly);

    // makeCard() sets m_brandingLayout, which rebuildBranding() needs, so the card comes first;
    // the documents card below works the same way.
    QFrame* branding = makeCard(texts().kycSectionBranding(), m_brandingLayout, content);
    column->addWidget(branding);
    rebuildBranding();
    QFrame* documents = makeCard(texts().kycDocumentsTitle(), m_documentsLayout, content);
    column->addWidget(documents);
    rebuildDocuments();

    m_missing = widgets::makeLabel({}, theme::TextStyle::bodyMedium, content);
    m_missing->setObjectName(u"kycMissing"_s);
    m_missing->setWordWrap(true);
    widgets::setTone(m_missing, widgets::Tone::error);
    column->addWidget(m_missing);
    auto* actions = new QHBoxLayout;
    m_saveDraft = widgets::makeButton(texts().kycSaveDraft(), widgets::ButtonVariant::outlined, content);
    m_saveDraft->setObjectName(u"kycSaveDraft"_s);
    // Clicks start the coroutine through async::run, as a signal handler cannot await it.
    connect(m_saveDraft, &QPushButton::clicked, this, [this] { async::run(saveDraft(), u"kyc"_s); });
    m_submit = widgets::makeButton(texts().kycSubmitForVerification(), widgets::ButtonVariant::filled, content);
    m_submit->setObjectName(u"kycSubmit"_s);
    m_submit->setIcon(theme::Icon::icon(u"verified"_s, theme::ColorRole::onPrimary));
    connect(m_submit, &QPushButton::clicked, this, [this] { async::run(submit(), u"kyc"_s); });
    actions->addWidget(m_saveDraft);
    actions->addWidget(m_submit);
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);
    // The content is handed over last, with its layout complete, since a scroll area expects the
    // layout to be in place. From here on the scroll area owns it.
    scroll->setWidget(content);
    m_stack->addWidget(m_formPage);
}

// Replaces both tiles, because a tile keeps the path it was built with. Before the branding card
// exists there is nowhere to put them and the call does nothing.
void KycPage::rebuildBranding()
{
    if (!m_brandingLayout || !m_school)
        return;
    // Deletes the old tiles with their container. One of them may be waiting for an upload; its
    // coroutine finds its guarded pointer null after the await and ends there.
    delete m_branding;
    m_branding = new QWidget(m_brandingLayout->parentWidget());
    auto* tiles = new QVBoxLayout(m_branding);
    tiles->setContentsMargins(0, 0, 0, 0);
    // The badge is required and the banner is not, which matches the completeness rule: it asks
    // for a badge only.
    tiles->addWidget(new BrandingPickerTile(m_schoolId, u"badge"_s, texts().schoolBadgeTitle(),
        texts().schoolBadgeHint(), m_school->badgePath, true, 72, 72, m_branding));
    tiles->addWidget(widgets::makeDivider(m_branding));
    tiles->addWidget(new BrandingPickerTile(m_schoolId, u"banner"_s, texts().schoolBannerTitle(),
        texts().schoolBannerHint(), m_school->bannerPath, false, 120, 60, m_branding));
    m_brandingLayout->addWidget(m_branding);
}

// Draws one row for each document kind, with an upload or a replace button. It runs when the form
// is built and again with each change of the document list.
void KycPage::rebuildDocuments()
{
    if (!m_documentsLayout)
        return;
    delete m_documentRows;
    // The buttons were children of the deleted rows, so these pointers must go before refresh()
    // walks the list again.
    m_documentButtons.clear();
    m_documentRows = new QWidget(m_documentsLayout->parentWidget());
    auto* rows = new QVBoxLayout(m_documentRows);
    rows->setContentsMargins(0, 0, 0, 0);
    const std::vector<DocumentKind>& kinds = documentKinds();
    for (int index = 0; index < static_cast<int>(kinds.size()); ++index) {
        const DocumentKind& kind = kinds[index];
        // Only the document type is compared. The category and the status play no part, so a
        // document of any status counts as uploaded.
        const bool uploaded = std::any_of(m_documents.begin(), m_documents.end(),
            [&](const SchoolDocView& document) { return document.docType == kind.docType; });
        auto* row = new QHBoxLayout;
        row->addWidget(new widgets::IconView(uploaded ? u"check_circle"_s : u"upload_file"_s, 20,
            uploaded ? theme::ColorRole::primary : theme::ColorRole::onSurfaceVariant, m_documentRows));
        const QString label = documentLabel(kind.docType);
        row->addWidget(
            widgets::makeLabel(texts().kycDocOptional(label), theme::TextStyle::bodyMedium, m_documentRows), 1);
        QPushButton* button = widgets::makeButton(uploaded ? texts().kycDocReplace() : texts().kycDocUpload(),
            widgets::ButtonVariant::outlined, m_documentRows);
        button->setObjectName(u"kycDocument_"_s + kind.docType);
        // The list can change during an operation, so new buttons have to start in the current
        // busy state.
        button->setEnabled(!m_busy);
        // Captures the index rather than the loop's reference; uploadDocument() looks the kind up
        // again with it.
        connect(button, &QPushButton::clicked, this, [this, index] { async::run(pickDocument(index), u"kyc"_s); });
        m_documentButtons.append(button);
        row->addWidget(button);
        rows->addLayout(row);
    }
    m_documentsLayout->addWidget(m_documentRows);
}

// Brings the missing list and the buttons in line with the current state. It reads the fields
// untrimmed, because the completeness rule ignores surrounding blanks itself. The name and the
// badge are taken from the record: the form has no name field, and a new badge counts once its
// path has arrived there.
void KycPage::refresh()
{
    if (!m_submit || !m_school)
        return;
    const auto text = [this](Field field) { return m_fields[static_cast<int>(field)]->text(); };
    const KycInput input {m_school->name, text(Field::country), text(Field::region), text(Field::city),
        text(Field::address), text(Field::ownerName), text(Field::principalName), text(Field::principalPhone),
        m_school->hasBadge()};
    const std::vector<KycRequirement> missing = KycCompleteness::missing(input);
    QStringList labels;
    // The labels keep the order of the rule, so a form without city and badge lists the city
    // first.
    for (const KycRequirement requirement : missing)
        labels.append(kycRequirementLabel(texts(), requirement));
    m_missing->setVisible(!missing.empty());
    m_missing->setText(texts().kycStillRequired(labels.join(u", "_s)));
    m_saveDraft->setEnabled(!m_busy);
    // Submitting needs a complete form, whereas a draft can be saved with entries missing.
    m_submit->setEnabled(!m_busy && missing.empty());
    m_submit->setIcon(m_busy ? widgets::ProgressSpinner::icon(2, theme::ColorRole::onSurface, m_submit)
                             : theme::Icon::icon(u"verified"_s, theme::ColorRole::onPrimary));
    for (QPushButton* button : m_documentButtons)
        button->setEnabled(!m_busy);
}

// Blocks saving, submitting and the document buttons together, so that one started operation keeps
// the others out. The text fields stay editable, and the branding tiles have a busy state of their
// own.
void KycPage::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// Collects the trimmed fields and the choices for one save. Name, phone, e-mail and short name are
// not set, so kycColumns() leaves their columns out. Owner name and registration number are always
// set, so clearing such a field writes an empty text.
KycDetails KycPage::details() const
{
    const auto text = [this](Field field) { return m_fields[static_cast<int>(field)]->text().trimmed(); };
    KycDetails details;
    details.schoolId = m_schoolId;
    details.country = text(Field::country);
    details.region = text(Field::region);
    details.city = text(Field::city);
    details.address = text(Field::address);
    details.ownerName = text(Field::ownerName);
    details.registrationNumber = text(Field::registrationNumber);
    bool whole = false;
    const int count = text(Field::vicePrincipals).toInt(&whole);
    // Text that is not a whole number counts as 0: "3" gives 3, while an empty field, "two" or
    // "2.5" gives 0.
    details.vicePrincipalCount = whole ? count : 0;
    details.principalName = text(Field::principalName);
    details.principalPhone = text(Field::principalPhone);
    details.type = m_type;
    details.termCount = m_termCount;
    details.categories = m_categories;
    details.defaultLanguage = m_language.code();
    return details;
}

// Shared by saveDraft() and submit(). It shows nothing itself: an exception from the repository
// passes to the caller, which words the message.
QCoro::Task<> KycPage::save() const
{
    const std::shared_ptr<const SchoolRepository> repository = state::scopeFor(this).read(schoolRepositoryProvider);
    // The values are collected before the await, so edits made while the save runs are not part of
    // it.
    KycDetails values = details();
    co_await repository->saveKyc(std::move(values));
}

// Saves without asking for completeness and reports success or failure in a message.
QCoro::Task<> KycPage::saveDraft()
{
    const QPointer<KycPage> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await save();
    } catch (...) {
        failure = std::current_exception();
    }
    // The page can be closed during the await, and neither the message nor the busy state may
    // touch it after that.
    if (!self)
        co_return;
    widgets::showTransientMessage(this,
        failure ? texts().kycSaveFailed(errors::shownFailure(failure, texts(), u"saving the verification"_s))
                : texts().kycSavedSnack());
    setBusy(false);
}

// Saves first and submits afterwards, so the verification starts from what the form shows. When
// saving fails, the exception skips the submission. The page is not switched here: showRecord()
// moves to the waiting page when a record with the pending status arrives.
QCoro::Task<> KycPage::submit()
{
    const QPointer<KycPage> self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await save();
        const std::shared_ptr<const SchoolRepository> repository = state::scopeFor(this).read(schoolRepositoryProvider);
        const std::optional<QString> person = co_await repository->currentPersonId();
        const QString schoolId = m_schoolId;
        co_await repository->submitForVerification(person, schoolId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    widgets::showTransientMessage(this,
        failure ? texts().kycSubmitFailed(errors::shownFailure(failure, texts(), u"submitting the verification"_s))
                : texts().kycSubmittedSnack());
    setBusy(false);
}

// Asks for a file and passes it to uploadDocument(). The index refers to documentKinds().
QCoro::Task<> KycPage::pickDocument(int kindIndex)
{
    if (m_busy)
        co_return;
    const QPointer<KycPage> self(this);
    const QString label = texts().kycDocumentsTitle();
    const QStringList extensions {u"pdf"_s, u"png"_s, u"jpg"_s, u"jpeg"_s};
    const std::optional<QString> path = co_await platform::openFile(label, extensions);
    // The busy state is tested again because another operation can start while the dialog is open.
    // No path means that there is nothing to upload.
    if (!self || !path || m_busy)
        co_return;
    co_await uploadDocument(kindIndex, *path);
}

// Reads the file, looks up the current person and sends both to the repository with the kind's
// category and type. The row changes to "replace" when the watched document list brings the new
// entry.
QCoro::Task<> KycPage::uploadDocument(int kindIndex, QString filePath)
{
    const QPointer<KycPage> self(this);
    setBusy(true);
    // Taken outside the try block because the success message needs the name as well.
    const QString name = QFileInfo(filePath).fileName();
    std::exception_ptr failure;
    try {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        QByteArray bytes = file.readAll();
        const std::shared_ptr<const SchoolRepository> repository = state::scopeFor(this).read(schoolRepositoryProvider);
        const std::optional<QString> person = co_await repository->currentPersonId();
        // at() throws on an index outside the list, and within the try block that ends as a
        // failure message. The reference stays valid across awaits, since the list is a static
        // constant.
        const DocumentKind& kind = documentKinds().at(kindIndex);
        const QString category = kind.category;
        const QString docType = kind.docType;
        const QString schoolId = m_schoolId;
        co_await repository->uploadDocument(std::move(bytes), category, docType, name, person, schoolId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    widgets::showTransientMessage(this,
        failure ? texts().schoolBrandingUploadFailed(errors::shownFailure(failure, texts(), u"uploading a document"_s))
                : texts().kycUploaded(name));
    setBusy(false);
}

} // namespace quillora::school
