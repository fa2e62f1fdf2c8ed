/*
 * Writes both languages as a JSON object; an empty side is still written, as an empty string, so
 * both keys are present.
 */
#include "quillora_domain/report_template/local_text.h"

#include "quillora_domain/report_template/ordered_json.h"

namespace quillora::domain::templates {

OrderedJson LocalText::toJson() const
{
    return OrderedJson::object()
        .set(QStringLiteral("en"), OrderedJson::string(en))
        .set(QStringLiteral("fr"), OrderedJson::string(fr));
}

} // namespace quillora::domain::templates
