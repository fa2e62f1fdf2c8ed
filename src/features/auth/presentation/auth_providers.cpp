/*
 * Wires sign-in into the provider system and works out the name to show for the user. The
 * repository provider feeds the controller provider, whose state in turn feeds the active-school
 * reader installed for the session code. The display name is tried from the person record, then
 * the account's metadata, then the e-mail address.
 */
#include "features/auth/presentation/auth_providers.h"

#include "core/product/product_service_client.h"
#include "core/session/active_school.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "features/auth/data/backend_auth_repository.h"
#include "features/auth/presentation/current_person.h"

#include <QRegularExpression>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::auth {

const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider
    = state::provider<std::shared_ptr<AuthRepository>>(
        [](state::Ref& ref) -> std::shared_ptr<AuthRepository> {
            std::shared_ptr<session::BackendClient> client = ref.watch(session::backendClientProvider);
            // The active-school reader below relies on this exception to report no school in a
            // scope without a client.
            if (!client)
                throw std::logic_error("No backend client: start-up provides it in the root scope");
            return std::make_shared<BackendAuthRepository>(
                std::move(client), ref.watch(product::productServiceClientProvider));
        },
        state::keepAlive);

const state::NotifierProvider<AuthController> authControllerProvider
    = state::notifier<AuthController>(state::keepAlive);

// The active school comes from the sign-in state wherever the sign-in state is in the program.
[[maybe_unused]] const bool kActiveSchoolFromSignIn = [] {
    // The constant exists for its initializer, which installs the reader once while the program's
    // globals are set up; its value carries no meaning.
    session::installActiveSchoolReader([](state::Ref& ref) {
        try {
            return activeSchoolIdOf(ref.watch(authControllerProvider));
        } catch (...) {
            return std::optional<QString>(); // no backend client in this scope: nobody is signed in
        }
    });
    return true;
}();

const state::Provider<QString> userDisplayNameProvider = state::provider<QString>(
    [](state::Ref& ref) {
        // The value is not used; watching it makes the name follow sign-in and sign-out, since the
        // user below is fetched with a plain read.
        ref.watch(authControllerProvider);
        const state::AsyncValue<std::optional<QString>> own = ref.watch(currentPersonNameProvider);
        // Two levels can be empty: the pointer while no value is available, and the optional when
        // there is a value but no name.
        if (const std::optional<QString>* name = own.valueOrNull(); name && *name)
            return **name;
        const std::optional<session::User> user = ref.read(authRepositoryProvider)->currentUser();
        if (!user)
            return displayNameFor(std::nullopt, QString());
        const QJsonValue fullName = user->userMetadata.value("full_name"_L1);
        return displayNameFor(
            fullName.isString() ? std::optional(fullName.toString()) : std::nullopt, user->email.value_or(QString()));
    },
    state::keepAlive);

QString displayNameFor(const std::optional<QString>& fullName, const QString& email)
{
    // A name made only of blanks counts as missing and falls through to the address.
    if (fullName) {
        const QString name = fullName->trimmed();
        if (!name.isEmpty())
            return name;
    }
    // Text without "@" is taken whole; an empty address, or one beginning with "@", leaves nothing
    // and gives "there".
    const qsizetype at = email.indexOf(u'@');
    const QString local = at >= 0 ? email.left(at) : email;
    if (local.isEmpty())
        return u"there"_s;
    // Role abbreviations that school accounts carry in their addresses ("pr.main_office").
    static const QStringList abbreviations {
        u"pr"_s, u"vp"_s, u"tc"_s, u"tcm"_s, u"tco"_s, u"it"_s, u"ac"_s, u"sc"_s, u"st"_s, u"dm"_s, u"gc"_s};
    static const QRegularExpression separators(u"[._]+"_s);
    QStringList words;
    for (const QString& piece : local.split(separators, Qt::SkipEmptyParts)) {
        // "pr.main_office" splits into "pr", "main" and "office" and becomes "Main Office". The
        // match is case-sensitive, so "PR" would stay, and only the first letter of a word is
        // changed.
        if (!abbreviations.contains(piece))
            words.append(piece.left(1).toUpper() + piece.mid(1));
    }
    // When every piece is an abbreviation, as in "vp.it", the local part is returned unchanged.
    return words.isEmpty() ? local : words.join(u' ');
}

} // namespace quillora::auth
