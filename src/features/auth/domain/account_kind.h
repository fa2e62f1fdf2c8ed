#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillora::auth {

// The kinds of account a visitor can sign up for, in the order they are offered. A kind's text code
// ("staff", "parent", ...) is what the sign-up stores under "account_kind" in the user's metadata.
enum class AccountKind { staff, parent, student, school, organization };

// Every kind, in the order above.
const QList<AccountKind>& allAccountKinds();

// The text code of a kind.
QString accountKindCode(AccountKind kind);

// The kind a text names, compared without regard to case and surrounding white space; none for a missing,
// empty or unknown text.
std::optional<AccountKind> tryParseAccountKind(const std::optional<QString>& text);

} // namespace quillora::auth
