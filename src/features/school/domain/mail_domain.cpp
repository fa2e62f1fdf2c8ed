/*
 * Puts a dot before QUILLORA_MAIL_DOMAIN, a macro that must be a string literal.
 */
#include "features/school/domain/mail_domain.h"

namespace quillora::school {

QString mailDomainSuffix()
{
    return QStringLiteral(".") + QStringLiteral(QUILLORA_MAIL_DOMAIN);
}

} // namespace quillora::school
