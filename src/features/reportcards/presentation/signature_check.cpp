/*
 * Lets a step pass at once unless it signs for a known person; otherwise loads that person's
 * profile and, when there is none, asks and opens the signature sheet. The context widget may be
 * destroyed during a wait, so a guard decides whether anything more is shown.
 */
#include "features/reportcards/presentation/signature_check.h"

#include "core/state/provider_scope.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "features/reportcards/data/signature_profile_repository.h"
#include "features/reportcards/presentation/report_providers.h"
#include "features/reportcards/presentation/signature_profile_sheet.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

QCoro::Task<bool> readyToSign(QWidget* context, QString action, std::optional<QString> personId, QString schoolId)
{
    if ((action != u"sign_vp" && action != u"sign_principal") || !personId)
        co_return true;
    const QPointer<QWidget> guard(context);
    std::optional<SignatureProfile> profile;
    try {
        const std::shared_ptr<const SignatureProfileRepository> profiles
            = state::scopeFor(context).read(signatureProfileRepositoryProvider);
        auto loading = profiles->load(*personId, schoolId);
        profile = co_await loading;
    } catch (...) {
        co_return true;
    }
    // A found profile gives true only while the context lives; once it is gone the answer is false
    // and no dialog opens.
    if (profile || !guard)
        co_return bool(guard);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto asking = widgets::confirmAction(
        context, texts.reportCardsSignatureMissing(), texts.sigTitle(), {.confirmLabel = texts.sigTitle()});
    if (co_await asking && guard) {
        auto adding = showSignatureProfileSheet(context, *personId, schoolId);
        co_await adding;
    }
    // The answer is false even when a profile was just saved, so the signer starts the step again.
    co_return false;
}

} // namespace quillora::reportcards
