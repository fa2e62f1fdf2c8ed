/*
 * Gathers what a school's printed documents need and runs their printing from prompt to print job.
 * schoolPrintSpec() works at once, with whatever the providers hold at that moment, while the two
 * coroutines wait for what they need. Both start the letterhead in the background before prompting
 * and await it after the user has chosen, so the loading overlaps with the prompt. As the screen
 * can be destroyed during a wait, they follow it through a QPointer and test it before using it
 * again.
 */
#include "features/school/presentation/school_print.h"

#include "core/async/completion.h"
#include "core/async/error_sink.h"
#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/localization/school_language_source.h"
#include "core/print/document_prompts.h"
#include "core/print/print_service.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/school/data/school_repository.h"
#include "features/school/presentation/branding_providers.h"
#include "features/school/presentation/letterhead_provider.h"

#include <QPointer>

namespace quillora::school {

namespace {

// The school name of the signed-in user's active membership; empty when signed out or without one.
QString membershipSchoolName(state::ProviderScope& scope)
{
    try {
        const auth::QuilloraAuthState signIn = scope.read(auth::authControllerProvider);
        if (const auth::Authenticated* user = signIn.authenticated()) {
            if (const std::optional<auth::SchoolMembership> membership = user->activeMembership())
                return membership->name;
        }
    } catch (...) {
        // no backend client in this scope: nobody is signed in
    }
    return {};
}

// A failing read gives no name instead of an exception, so a document can still be printed without
// its printer's name.
std::optional<QString> printerName(state::ProviderScope& scope)
{
    try {
        return scope.read(auth::userDisplayNameProvider);
    } catch (...) {
        return std::nullopt;
    }
}

// Runs beside the caller and hands over the letterhead through the completion the caller awaits
// later. The scope comes as a bare pointer, so this task does not keep it alive.
QCoro::Task<> fillLetterhead(state::ProviderScope* scope, async::Completion<print::SchoolLetterhead> result)
{
    print::SchoolLetterhead letterhead = co_await readLetterhead(*scope);
    result.resolve(std::move(letterhead));
}

} // namespace

// Does not wait for anything: a badge or letterhead that is still loading is left unset in the
// result, and a later call may find it.
print::TablePrintSpec schoolPrintSpec(
    state::ProviderScope& scope, const QString& schoolId, const QString& title, const PrintOptions& options)
{
    print::TablePrintSpec spec;
    spec.title = title;
    spec.schoolName = membershipSchoolName(scope);
    spec.subtitle = options.subtitle;
    spec.documentLanguage = scope.read(l10n::schoolDocumentLanguageProvider(schoolId));
    spec.issuableLanguages = spec.documentLanguage.issuable();
    spec.landscape = options.landscape;
    const auto record = scope.read(schoolProvider(schoolId));
    // Three things are tested in order: the record has loaded, the school was found in it, and it
    // has a badge. Only then may badgePath be dereferenced.
    if (const std::optional<SchoolView>* school = record.valueOrNull(); school && *school && (*school)->hasBadge()) {
        const auto bytes = scope.read(brandingBytesProvider(*(*school)->badgePath));
        if (const std::optional<QByteArray>* badge = bytes.valueOrNull())
            spec.badge = *badge;
    }
    const state::AsyncValue<print::SchoolLetterhead> letterheadValue = scope.read(letterheadProvider);
    if (const print::SchoolLetterhead* letterhead = letterheadValue.valueOrNull())
        spec.letterhead = *letterhead;
    spec.printedBy = printerName(scope);
    return spec;
}

QCoro::Task<> printSchoolPdf(QWidget* context, SchoolPdf pdf, QString failedMessage)
{
    const QPointer<QWidget> screen(context);
    state::ProviderScope& scope = state::scopeFor(context);
    const async::Completion<print::SchoolLetterhead> letterhead;
    async::run(fillLetterhead(&scope, letterhead), QStringLiteral("letterhead"));
    // The name is read before the first wait, while the context and its scope are known to be
    // there.
    const QString printedBy = printerName(scope).value_or(QString());
    const std::shared_ptr<const l10n::AppLocalizations> catalogue = co_await print::chooseDocumentL10n(context);
    // No catalogue means that the prompt was cancelled.
    if (!catalogue || !screen)
        co_return;
    bool failed = false;
    try {
        print::SchoolLetterhead head = co_await letterhead;
        // The producer holds its own copies of what the document needs, and passes the same
        // catalogue, letterhead and name each time it is called.
        auto producer = [pdf, catalogue, head, printedBy]() { return pdf(catalogue, head, printedBy); };
        co_await print::layoutPdf(producer, print::defaultPrintJobName);
    } catch (...) {
        failed = true;
    }
    if (failed && screen)
        widgets::showTransientMessage(screen, failedMessage);
}

QCoro::Task<> printRowsWithPrompt(QWidget* context, bool hasRows,
    std::function<std::optional<print::PrintableTable>()> printable, QString schoolId, QString suggestedTitle,
    bool landscape)
{
    const QPointer<QWidget> screen(context);
    // Tested before anything starts, so an empty list neither loads a letterhead nor opens a
    // prompt.
    if (!hasRows) {
        widgets::showTransientMessage(screen, widgets::uiTexts().printNothingToPrint());
        co_return;
    }
    state::ProviderScope& scope = state::scopeFor(context);
    const async::Completion<print::SchoolLetterhead> letterhead;
    async::run(fillLetterhead(&scope, letterhead), QStringLiteral("letterhead"));
    const std::optional<QString> printedBy = printerName(scope);
    const std::shared_ptr<const l10n::SchoolLanguageSource> source = scope.read(l10n::schoolLanguageSourceProvider);
    const l10n::DocumentLanguage language = co_await l10n::readSchoolDocumentLanguage(source, schoolId);
    if (!screen)
        co_return;
    const QList<l10n::DocumentLanguage> issuable = language.issuable();
    const std::optional<print::DocumentChoice> choice
        = co_await print::askDocumentTitle(screen, suggestedTitle, issuable);
    if (!choice || !screen)
        co_return;
    std::exception_ptr failure;
    try {
        print::SchoolLetterhead head = co_await letterhead;
        print::TablePrintSpec spec;
        spec.title = choice->title;
        // The name must be copied before the next line moves the letterhead away. It comes from
        // the letterhead here, whereas schoolPrintSpec() takes it from the active membership.
        spec.schoolName = head.schoolName;
        spec.letterhead = std::move(head);
        spec.documentLanguage = choice->language;
        spec.issuableLanguages = issuable;
        spec.landscape = landscape;
        spec.printedBy = printedBy;
        // The table is made after the prompt, so a cancelled print does not build one.
        std::optional<print::PrintableTable> table = printable();
        // Thrown inside the try so that a table without printable columns ends in the same message
        // as the other failures caught below.
        if (!table)
            throw print::NoPrintableColumns();
        print::PrintableTable rows = std::move(*table);
        co_await print::printPrintable(std::move(rows), std::move(spec));
    } catch (...) {
        // The exception is kept so that its description can go into the message once the catch
        // block is over.
        failure = std::current_exception();
    }
    if (failure && screen)
        widgets::showTransientMessage(screen, widgets::uiTexts().printPrepareFailed(async::describeException(failure)));
}

} // namespace quillora::school
