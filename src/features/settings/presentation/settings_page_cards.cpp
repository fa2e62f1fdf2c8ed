/*
 * Builds four cards for the settings section. Each constructor fills a body widget and hands it to
 * setBody. The language card and the legal card follow a provider through state::watch, whose
 * callback brings the body up to date, while the recycle bin card works from the school and the
 * opener its creator passes in. Strings composed at run time (the roles of a permission line, the
 * date of a legal document) are written again when a LanguageChange event arrives.
 */
#include "features/settings/presentation/settings_page_cards.h"

#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/localization/user_language_controller.h"
#include "core/state/watch.h"
#include "core/widgets/content_button.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_controls.h"
#include "features/legal/data/legal_repository.h"
#include "features/legal/presentation/legal_document_screen.h"
#include "features/settings/domain/settings_rules.h"
#include "features/settings/presentation/recycle_bin_entry.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::settings {

namespace {

// Installs the layout on `body`, which then owns it. The margins are zeroed so that the body adds
// no inset of its own to the card's.
QVBoxLayout* bodyColumn(QWidget* body, int spacing = 8)
{
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A legal document's line: its title, when it was last changed, and a chevron; a click opens it.
class LegalRow : public widgets::ContentButton {
public:
    LegalRow(const legal::LegalDocument& document, QWidget* parent)
        : widgets::ContentButton(parent)
        , m_date(document.updated)
    {
        setObjectName(u"legalRow"_s);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 0, 6);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = widgets::makeLabel(document.title, theme::TextStyle::bodyLarge, this);
        title->setObjectName(u"legalRowTitle"_s);
        texts->addWidget(title);
        // Made empty here; showUpdated() fills it, both below and after a change of language, so
        // the date text is composed in one place.
        m_updated = widgets::makeLabel({}, theme::TextStyle::bodySmall, this);
        m_updated->setObjectName(u"legalRowUpdated"_s);
        widgets::setTone(m_updated, widgets::Tone::muted);
        texts->addWidget(m_updated);
        showUpdated();
        row->addLayout(texts, 1);
        row->addWidget(new widgets::IconView(u"chevron_right"_s, 20, theme::ColorRole::onSurfaceVariant, this));
        // Only the kind is copied for the click: `document` is a reference into the list the row
        // is built from, which may be gone by the time someone clicks.
        const legal::LegalDocumentKind kind = document.kind;
        connect(this, &QPushButton::clicked, this,
            [this, kind] { async::run(legal::showLegalDocument(this, kind), u"legal document"_s); });
    }

protected:
    // The date is written in the language shown: a new language writes it again.
    void changeEvent(QEvent* event) override
    {
        widgets::ContentButton::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            showUpdated();
    }

private:
    void showUpdated() { m_updated->setText(widgets::uiTexts().legalLastUpdated(m_date)); }

    QString m_date;
    QLabel* m_updated = nullptr;
};

} // namespace

InterfaceLanguageCard::InterfaceLanguageCard(QWidget* parent)
    : SettingsCard(&widgets::UiTexts::settingsLanguageTitle, u"translate"_s, parent)
{
    setObjectName(u"interfaceLanguageCard"_s);
    auto* body = new QWidget;
    auto* column = bodyColumn(body);
    column->addWidget(widgets::makeLabel(&widgets::UiTexts::settingsAppLanguage, theme::TextStyle::labelLarge, body));
    auto* selector = new widgets::AppLanguageSelector(
        std::nullopt,
        [this](widgets::LanguageChoice choice) {
            // An empty choice is the automatic setting and goes on as an empty optional; a code is
            // turned into an AppLanguage first.
            const std::optional<l10n::AppLanguage> chosen
                = choice ? l10n::AppLanguage::tryFromCode(*choice) : std::optional<l10n::AppLanguage>();
            async::run(l10n::userLanguageProvider.notifier(state::scopeFor(this)).set(chosen), u"language"_s);
        },
        &widgets::UiTexts::languageAuto, body);
    selector->setObjectName(u"appLanguageSelector"_s);
    column->addWidget(selector);
    auto* note
        = widgets::makeLabel(&widgets::UiTexts::settingsAppLanguageSchoolNote, theme::TextStyle::bodySmall, body);
    note->setWordWrap(true);
    widgets::setTone(note, widgets::Tone::muted);
    column->addWidget(note);
    setBody(body);
    // The way back from the provider: a choice made in the selector goes to the notifier, and the
    // selected entry is set from the provider's value. A change made elsewhere therefore shows
    // here too, and an empty value selects the automatic entry again.
    state::watch(this, l10n::userLanguageProvider, [selector](const std::optional<l10n::AppLanguage>& chosen) {
        selector->setCurrent(chosen ? widgets::LanguageChoice(chosen->code()) : std::nullopt);
    });
}

PermissionsCard::PermissionsCard(QWidget* parent)
    : SettingsCard(&widgets::UiTexts::settingsPermissionsTitle, u"shield"_s, parent)
{
    setObjectName(u"permissionsCard"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    int row = 0;
    // One grid row per line, in the order of rolePermissionLines(). showRoles() pairs labels with
    // lines by index, so the labels must be created in that same order.
    for (const PermissionLine& line : rolePermissionLines()) {
        // The action is given as a function that looks its text up by key, not as a finished
        // string. The key is copied because the function may run after the loop has moved on from
        // `line`.
        auto* action
            = widgets::makeLabel(widgets::ShownText([key = line.action] { return widgets::uiTexts().text(key); }),
                theme::TextStyle::bodyMedium, body);
        action->setObjectName(u"permissionAction"_s);
        action->setWordWrap(true);
        // The roles are a finished string, so they need showRoles() to compose them again in
        // another language. The object name set below is how that method finds these labels.
        auto* roles = widgets::makeLabel(permissionRolesText(texts, line), theme::TextStyle::bodySmall, body);
        roles->setObjectName(u"permissionRoles"_s);
        roles->setWordWrap(true);
        grid->addWidget(action, row, 0);
        grid->addWidget(roles, row, 1);
        ++row;
    }
    // The columns share the width 3 to 4: with 712 available and 12 between them, 700 is left,
    // about 300 for the action and 400 for the roles.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 4);
    setBody(body);
}

void PermissionsCard::changeEvent(QEvent* event)
{
    SettingsCard::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showRoles();
}

// Finds the role labels by object name and composes their texts anew, the label at index i from
// line i. The loop stops at the shorter of the two lists, so a differing count cannot index past
// either end.
void PermissionsCard::showRoles()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QList<QLabel*> labels = findChildren<QLabel*>(u"permissionRoles"_s);
    const QList<PermissionLine> lines = rolePermissionLines();
    for (qsizetype i = 0; i < labels.size() && i < lines.size(); ++i)
        labels[i]->setText(permissionRolesText(texts, lines[i]));
}

RecycleBinCard::RecycleBinCard(QString schoolId, Open open, QWidget* parent)
    : SettingsCard(&widgets::UiTexts::binTitle, u"restore_from_trash"_s, parent)
{
    setObjectName(u"recycleBinCard"_s);
    auto* body = new QWidget;
    auto* column = bodyColumn(body, 12);
    auto* text = widgets::makeLabel(&widgets::UiTexts::binCardBody, theme::TextStyle::bodyMedium, body);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* button = widgets::makeButton(&widgets::UiTexts::binOpen, widgets::ButtonVariant::outlined, body);
    button->setObjectName(u"recycleBinOpen"_s);
    button->setIcon(theme::Icon::icon(u"restore_from_trash"_s, theme::ColorRole::primary));
    // Fetched once, while the card is built, and kept by the click handler. The button's enabled
    // state is settled at the same moment, so a factory has to be registered before the card is
    // created.
    const RecycleBinPageFactory factory = recycleBinPageFactory();
    button->setEnabled(bool(factory) && bool(open));
    // Builds a new page for the school on each click; the unique_ptr hands its ownership to
    // `open`.
    connect(button, &QPushButton::clicked, this, [schoolId, open, factory] {
        if (factory && open)
            open(factory(schoolId));
    });
    column->addWidget(button, 0, Qt::AlignLeft);
    setBody(body);
}

LegalCard::LegalCard(QWidget* parent)
    : SettingsCard(&widgets::UiTexts::legalTitle, u"policy"_s, parent)
{
    setObjectName(u"legalCard"_s);
    auto* body = new QWidget;
    auto* column = bodyColumn(body, 4);
    auto* subtitle = widgets::makeLabel(&widgets::UiTexts::legalSubtitle, theme::TextStyle::bodySmall, body);
    widgets::setTone(subtitle, widgets::Tone::muted);
    column->addWidget(subtitle);
    // The rows have a widget of their own, so replacing them leaves the subtitle alone.
    auto* rows = new QWidget(body);
    auto* rowsColumn = bodyColumn(rows, 0);
    column->addWidget(rows);
    setBody(body);
    // Rebuilds the whole list for each value the provider gives: the old rows go first, then one
    // row per document is added in the provider's order. An empty list leaves just the subtitle.
    state::watch(this, legal::legalDocumentsProvider, [rows, rowsColumn](const QList<legal::LegalDocument>& documents) {
        // Direct children only: a full search would also return the labels inside a row, which are
        // destroyed along with it and would then be deleted a second time.
        for (QWidget* old : rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete old;
        for (const legal::LegalDocument& document : documents)
            rowsColumn->addWidget(new LegalRow(document, rows));
    });
}

} // namespace quillora::settings
