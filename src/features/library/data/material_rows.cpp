/*
 * Builds one LibraryMaterial from a row of the local database. Two readers turn a null column into
 * an empty optional and throw when a value is of the wrong kind. materialFromRow then decides per
 * column what an absent value means: an error, a default or still absent.
 */
#include "features/library/data/material_rows.h"

#include <QMetaType>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::library {

namespace {

std::optional<QString> materialRowText(const local::Row& row, QStringView column)
{
    const QVariant value = row[column];
    if (value.isNull())
        return std::nullopt;
    // The exact type is compared because QVariant would turn a number into text without complaint:
    // an id held as 42 throws here instead of reading as "42".
    if (value.typeId() != QMetaType::QString)
        throw std::runtime_error("library_material." + column.toString().toStdString() + " is not text");
    return value.toString();
}

std::optional<qint64> materialRowSize(const local::Row& row)
{
    const QVariant value = row[u"size_bytes"];
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        // The conversion drops the fraction, so 1536.9 becomes 1536.
        return qint64(value.toDouble());
    default:
        throw std::runtime_error("library_material.size_bytes is not a number");
    }
}

} // namespace

LibraryMaterial materialFromRow(const local::Row& row)
{
    LibraryMaterial material;
    const std::optional<QString> id = materialRowText(row, u"id");
    if (!id)
        throw std::runtime_error("library_material row without an id");
    material.id = *id;
    material.scope = parseLibraryScope(materialRowText(row, u"scope"));
    material.title = materialRowText(row, u"title").value_or(QString());
    material.materialType = parseLibraryMaterialType(materialRowText(row, u"material_type"));
    material.authors = materialRowText(row, u"authors").value_or(QString());
    material.description = materialRowText(row, u"description").value_or(QString());
    material.categoryName = materialRowText(row, u"category_name").value_or(QString());
    // Kept optional, unlike the texts above, so that a row without a path stays distinct from one
    // with an empty path.
    material.storagePath = materialRowText(row, u"storage_path");
    material.sizeBytes = materialRowSize(row);
    return material;
}

} // namespace quillora::library
