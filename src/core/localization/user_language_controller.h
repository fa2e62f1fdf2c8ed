#pragma once

#include "core/localization/app_language.h"
#include "core/state/notifier.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::l10n {

// The user's explicit choice of interface language (none: automatic). Its first state is what the installed
// preference store holds; it is read again when another store is installed.
class UserLanguageController : public state::Notifier<std::optional<AppLanguage>> {
public:
    // Takes the new choice at once, so that every watcher (the interface language included) changes before the
    // write starts, then stores it in the store installed at that moment. A failing write fails the task; the
    // new choice stays for the rest of the run.
    QCoro::Task<> set(std::optional<AppLanguage> language);

protected:
    std::optional<AppLanguage> build(state::Ref& ref) override;
};

} // namespace quillora::l10n
