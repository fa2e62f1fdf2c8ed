/*
 * Helpers for storage requests: reading a JSON body within a size limit, percent-encoding object
 * names for addresses, and building the download header.
 */
#include "storage/storage_request.h"

#include "storage/storage_error.h"

#include <QJsonDocument>
#include <QUrl>

namespace quillora::backend {

QJsonObject storageJsonBody(const httplib::Request& request, std::int64_t limit)
{
    if (std::int64_t(request.body.size()) > limit)
        throw StorageError(413, "EntityTooLarge", "Payload too large", "The request body is too large");
    // An empty body counts as an empty object, so members read from it come out empty instead of
    // the request failing as malformed.
    if (request.body.empty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StorageError(400, "InvalidRequest", "Bad Request", "The body is not a JSON object");
    return document.object();
}

std::string encodeSegments(const std::string& path)
{
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // The start test keeps a leading slash, where the output is still empty at the second
        // segment. Slashes stay as separators: "a b/c" becomes "a%20b/c".
        if (!out.empty() || start > 0)
            out += '/';
        out += QUrl::toPercentEncoding(QString::fromStdString(path.substr(start, end - start))).toStdString();
        start = end + 1;
    }
    return out;
}

std::string downloadDisposition(const httplib::Request& request, const std::string& path)
{
    if (!request.has_param("download"))
        return {};
    std::string name = request.get_param_value("download");
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    if (name.empty())
        name = path.substr(path.rfind('/') + 1);
    // The plain name keeps only what cannot end the header's quoted text; the encoded one keeps every character.
    std::string plain;
    // For a name a"b.pdf the plain form is a_b.pdf and the encoded one a%22b.pdf. Control
    // characters, line breaks among them, are replaced too, since they could break the header
    // line.
    for (const char c : name)
        plain += (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\' || c == 0x7f) ? '_' : c;
    return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''"
        + QUrl::toPercentEncoding(QString::fromStdString(name)).toStdString();
}

} // namespace quillora::backend
