/*
 * Turns rows of the local database into the plain values the application works with. Small
 * converters decide what a NULL becomes: a fixed fallback text, or none where the difference
 * between NULL and an empty text must survive. The categories have a parser of their own because
 * their column may hold several notations, and the fee payment mode goes through the finance rules
 * so that both sides read it alike.
 */
#include "features/school/domain/school_view.h"

#include "data/local/row.h"
#include "quillora_domain/finance/fee_payment_mode.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::school {

namespace {

QString textOr(const QVariant& value, const QString& fallback)
{
    return value.isNull() ? fallback : value.toString();
}

std::optional<QString> optionalText(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toString());
}

// Whole numbers; a stored real is cut to its integer part.
std::optional<int> optionalInteger(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A text that is no number, an infinity or a NaN gives none, since converting a non-finite
    // double to int is undefined.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // Truncation goes towards zero: 2.9 gives 2 and -2.9 gives -2.
    return int(std::trunc(number));
}

} // namespace

QStringList parseSchoolCategories(const QVariant& raw)
{
    if (raw.isNull())
        return {};
    QString text = raw.toString().trimmed();
    if (text.isEmpty())
        return {};
    // One bracket is taken off each end, whichever notation it belongs to: "{general,technical}"
    // becomes "general,technical".
    if (text.startsWith(u'{') || text.startsWith(u'['))
        text.remove(0, 1);
    if (text.endsWith(u'}') || text.endsWith(u']'))
        text.chop(1);
    QStringList categories;
    for (QString piece : text.split(u',')) {
        // Quotes go before the trim, so that blanks inside them are trimmed too: the piece `
        // "commercial"` becomes `commercial`. The single empty piece that "{}" leaves behind is
        // skipped, which gives an empty list.
        piece.remove(u'"');
        piece = piece.trimmed();
        if (!piece.isEmpty())
            categories.append(piece);
    }
    return categories;
}

SchoolView SchoolView::fromRow(const local::Row& row)
{
    SchoolView view;
    view.id = row[u"id"].toString();
    view.name = textOr(row[u"name"], {});
    // A row without a status counts as verified, so isVerified() holds for it.
    view.verificationStatus = textOr(row[u"verification_status"], u"verified"_s);
    view.schoolCode = textOr(row[u"school_code"], {});
    view.type = optionalText(row[u"type"]);
    view.termCount = optionalInteger(row[u"term_count"]);
    view.categories = parseSchoolCategories(row[u"categories"]);
    view.country = optionalText(row[u"country"]);
    view.region = optionalText(row[u"region"]);
    view.city = optionalText(row[u"city"]);
    view.address = optionalText(row[u"address"]);
    view.ownerName = optionalText(row[u"owner_name"]);
    view.registrationNumber = optionalText(row[u"registration_number"]);
    view.vicePrincipalCount = optionalInteger(row[u"vice_principal_count"]);
    view.principalName = optionalText(row[u"principal_name"]);
    view.principalPhone = optionalText(row[u"principal_phone"]);
    view.rejectionReason = optionalText(row[u"rejection_reason"]);
    view.schoolNumber = optionalText(row[u"school_number"]);
    view.domain = optionalText(row[u"domain"]);
    view.shortName = optionalText(row[u"short_name"]);
    view.defaultLanguage = textOr(row[u"default_language"], u"en"_s);
    view.phone = optionalText(row[u"phone"]);
    view.email = optionalText(row[u"email"]);
    // " Annual " reads as annual here as in the fees' own rules.
    view.feePaymentMode = finance::storedName(finance::parseFeePaymentMode(row[u"fee_payment_mode"]));
    view.badgePath = optionalText(row[u"badge_path"]);
    view.bannerPath = optionalText(row[u"banner_path"]);
    return view;
}

SchoolDocView schoolDocFromRow(const local::Row& row)
{
    SchoolDocView view;
    view.id = row[u"id"].toString();
    view.category = optionalText(row[u"category"]);
    view.docType = textOr(row[u"doc_type"], {});
    view.originalName = optionalText(row[u"original_name"]);
    view.status = optionalText(row[u"status"]);
    return view;
}

} // namespace quillora::school
