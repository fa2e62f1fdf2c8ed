/*
 * Asks the user, in a sheet, what a document needs before it is printed: its language and, in one
 * of the prompts, its title. Each prompt builds its content and buttons through two functions
 * given to showAppSheet, then waits for the sheet's answer. The picked language does not travel in
 * that answer: it lives in a shared value that the picker writes and the prompt reads after the
 * sheet has closed. chooseDocumentL10n puts the steps together, from the school's setting through
 * the language prompt to the catalogue.
 */
#include "core/print/document_prompts.h"

#include "core/localization/school_language_source.h"
#include "core/session/active_school.h"
#include "core/state/provider_scope.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/document_language_selector.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::print {

using l10n::DocumentLanguage;

namespace {

// The prompt's current language, shared by its picker and its answer.
using CurrentLanguage = std::shared_ptr<DocumentLanguage>;

QPushButton* cancelButton(widgets::AppSheet& sheet)
{
    auto* cancel = widgets::makeButton(widgets::uiTexts().commonCancel(), widgets::ButtonVariant::text);
    cancel->setObjectName(u"printCancel"_s);
    // The sheet is also the connection's context, so the connection ends with it and the captured
    // reference is not used afterwards.
    QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
    return cancel;
}

QPushButton* printButton()
{
    auto* print = widgets::makeButton(widgets::uiTexts().printAction(), widgets::ButtonVariant::filled);
    print->setObjectName(u"printConfirm"_s);
    print->setDefault(true);
    return print;
}

} // namespace

// With a French interface and only English issuable, this gives English; with an empty list it
// gives the interface's language, so first() is never called on an empty list.
DocumentLanguage startingLanguage(const QList<DocumentLanguage>& issuable)
{
    const DocumentLanguage interface = widgets::uiTexts().localeName() == u"fr" ? DocumentLanguage::fr
                                                                                : DocumentLanguage::en;
    if (issuable.contains(interface) || issuable.isEmpty())
        return interface;
    return issuable.first();
}

// Keeps no language of its own: the selector starts at current and reports changes through
// onChange, so the caller has to store them.
LanguagePicker::LanguagePicker(QList<DocumentLanguage> issuable, DocumentLanguage current,
    std::function<void(DocumentLanguage)> onChange, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"languagePicker"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(widgets::makeLabel(widgets::uiTexts().printLanguageLabel(), theme::TextStyle::labelLarge, this));
    column->addSpacing(8);
    column->addWidget(
        new widgets::DocumentLanguageSelector(current, std::move(onChange), issuable, true, this), 0, Qt::AlignLeft);
    column->addSpacing(4);
    QLabel* hint = widgets::makeLabel(widgets::uiTexts().printLanguageHint(), theme::TextStyle::bodySmall, this);
    hint->setObjectName(u"printLanguageHint"_s);
    hint->setWordWrap(true);
    widgets::setTone(hint, widgets::Tone::muted);
    column->addWidget(hint);
}

QCoro::Task<std::optional<DocumentChoice>> askDocumentTitle(
    QWidget* context, QString suggestedTitle, QList<DocumentLanguage> issuable)
{
    // Shared because the picker's callback writes it while the sheet is open and this coroutine
    // reads it after the sheet has answered.
    const CurrentLanguage current = std::make_shared<DocumentLanguage>(startingLanguage(issuable));
    const auto content = [suggestedTitle, issuable, current](widgets::AppSheet& sheet) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(
            widgets::makeLabel(widgets::uiTexts().printTitleLabel(), theme::TextStyle::labelMedium, body));
        auto* field = new QLineEdit(suggestedTitle, body);
        field->setObjectName(u"printTitleField"_s);
        field->setAccessibleName(widgets::uiTexts().printTitleLabel());
        // Enter in the field gives the same trimmed answer as the print button.
        QObject::connect(
            field, &QLineEdit::returnPressed, &sheet, [&sheet, field] { sheet.finish(field->text().trimmed()); });
        column->addWidget(field);
        // With a single issuable language there is no picker, and the shared value stays at
        // startingLanguage, which is then that one language.
        if (issuable.size() > 1) {
            column->addSpacing(24);
            column->addWidget(new LanguagePicker(
                issuable, *current, [current](DocumentLanguage chosen) { *current = chosen; }, body));
        }
        return body;
    };
    const auto actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        QPushButton* print = printButton();
        QObject::connect(print, &QPushButton::clicked, &sheet, [&sheet] {
            // The buttons are built apart from the content, so the field is found by its object
            // name. Both places must use the same name: without a match the answer is empty and
            // the suggested title is used.
            const auto* field = sheet.findChild<QLineEdit*>(u"printTitleField"_s);
            sheet.finish(field ? field->text().trimmed() : QString());
        });
        return {cancelButton(sheet), print};
    };
    const QString sheetTitle = widgets::uiTexts().printTitlePrompt();
    const std::optional<QString> answer
        = co_await widgets::showAppSheet<QString>(context, sheetTitle, content, actions);
    if (!answer)
        co_return std::nullopt;
    // The answer arrives trimmed, so a title of spaces only is empty here and gives way to the
    // suggested one. The language is read now, after the last change the picker could make.
    co_return DocumentChoice {*current, answer->isEmpty() ? suggestedTitle : *answer};
}

QCoro::Task<std::optional<DocumentLanguage>> askDocumentLanguage(QWidget* context, QList<DocumentLanguage> issuable)
{
    // These two cases answer without opening a sheet, so a caller cannot take an answer as proof
    // that the user was asked.
    if (issuable.isEmpty())
        co_return DocumentLanguage::en;
    if (issuable.size() == 1)
        co_return issuable.first();
    const CurrentLanguage current = std::make_shared<DocumentLanguage>(startingLanguage(issuable));
    const auto content = [issuable, current](widgets::AppSheet&) -> QWidget* {
        return new LanguagePicker(issuable, *current, [current](DocumentLanguage chosen) { *current = chosen; });
    };
    const auto actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        QPushButton* print = printButton();
        // The sheet's answer only says that printing was confirmed; the language itself is in the
        // shared value.
        QObject::connect(print, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        return {cancelButton(sheet), print};
    };
    const QString sheetTitle = widgets::uiTexts().printLanguagePrompt();
    const std::optional<bool> answer = co_await widgets::showAppSheet<bool>(context, sheetTitle, content, actions);
    // A sheet closed without an answer counts as cancelled, whatever was picked in it.
    if (!answer || !*answer)
        co_return std::nullopt;
    co_return *current;
}

QCoro::Task<std::shared_ptr<const l10n::AppLocalizations>> chooseDocumentL10n(QWidget* context)
{
    // The screen can be destroyed while the setting is being read; the QPointer then turns null,
    // which the raw pointer would not show.
    const QPointer<QWidget> screen(context);
    // The scope is used only before the first co_await, so the reference is not needed once the
    // screen may be gone.
    state::ProviderScope& scope = state::scopeFor(context);
    DocumentLanguage language = widgets::uiTexts().localeName() == u"fr" ? DocumentLanguage::fr : DocumentLanguage::en;
    if (const std::optional<QString> schoolId = scope.read(session::activeSchoolIdProvider)) {
        std::shared_ptr<const l10n::SchoolLanguageSource> source = scope.read(l10n::schoolLanguageSourceProvider);
        const QString id = *schoolId;
        language = co_await l10n::readSchoolDocumentLanguage(source, id);
    }
    // Checked before the prompt, which needs a living widget to open on. The null catalogue is the
    // same answer as for a cancelled prompt, so callers have to test for it before printing.
    if (!screen)
        co_return std::shared_ptr<const l10n::AppLocalizations>();
    // The setting is not itself the answer: it is expanded into the languages a document may be
    // issued in, and the prompt picks one of them.
    const QList<DocumentLanguage> issuable = language.issuable();
    const std::optional<DocumentLanguage> chosen = co_await askDocumentLanguage(screen, issuable);
    if (!chosen)
        co_return std::shared_ptr<const l10n::AppLocalizations>();
    co_return std::shared_ptr<const l10n::AppLocalizations>(l10n::l10nForDocument(*chosen));
}

} // namespace quillora::print
