/*
 * Reads the region list from a JSON file, checks its shape strictly and keeps the result in one
 * cache for the process. A load takes the cache's lock, picks the path, reads the file and parses
 * it; a failure on the way is thrown as RegionListError. The path functions work on the same cache
 * under the same lock, while the name and country tests touch no shared state.
 */
#include "domain/geo/origin_regions.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

using namespace Qt::StringLiterals;

namespace quillora::domain {

namespace {

// The mutex guards both other fields. It is not recursive, so code that already holds it must not
// lock it again.
struct Cache {
    QMutex mutex;
    std::optional<QList<OriginRegion>> regions;
    QString pathOverride;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

[[noreturn]] void fail(const QString& message)
{
    throw RegionListError(message.toStdString());
}

// A missing key gives an undefined value, which is not a string, so it fails just as a wrong type
// does. An empty string passes.
QString text(const QJsonObject& object, const QString& key, qsizetype index)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        fail(u"regions[%1].%2 is not a text"_s.arg(index).arg(key));
    return value.toString();
}

QStringList texts(const QJsonObject& object, const QString& key, qsizetype index)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        fail(u"regions[%1].%2 is not a list"_s.arg(index).arg(key));
    QStringList result;
    for (const QJsonValue item : value.toArray()) {
        if (!item.isString())
            fail(u"regions[%1].%2 holds a value that is not a text"_s.arg(index).arg(key));
        result.append(item.toString());
    }
    return result;
}

// Takes no lock itself: the caller must hold the cache's mutex.
QString pathOf(const Cache& shared)
{
    if (!shared.pathOverride.isEmpty())
        return shared.pathOverride;
    return QCoreApplication::applicationDirPath() + u"/data/assets/data/cm_regions.json"_s;
}

QList<OriginRegion> readAsset(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"Cannot read the region list %1: %2"_s.arg(path, file.errorString()));
    return OriginRegions::parse(file.readAll());
}

QList<OriginRegion> cachedRegions()
{
    Cache& shared = cache();
    // Held while reading, so that concurrent first loads read the file once.
    const QMutexLocker lock(&shared.mutex);
    // When the read throws, the assignment does not happen, so the cache stays empty and the lock
    // is released on the way out.
    if (!shared.regions)
        shared.regions = readAsset(pathOf(shared));
    return *shared.regions;
}

} // namespace

QCoro::Task<QList<OriginRegion>> OriginRegions::load()
{
    // Nothing is awaited here, so the first load reads the file on the calling thread.
    co_return cachedRegions();
}

QList<OriginRegion> OriginRegions::parse(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail(u"The region list is not valid JSON (offset %1): %2"_s.arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        fail(u"The region list is not a JSON object"_s);
    const QJsonValue regions = document.object().value(u"regions"_s);
    if (!regions.isArray())
        fail(u"The region list has no \"regions\" list"_s);

    QList<OriginRegion> result;
    qsizetype index = 0;
    for (const QJsonValue element : regions.toArray()) {
        if (!element.isObject())
            fail(u"regions[%1] is not an object"_s.arg(index));
        const QJsonObject object = element.toObject();
        // The code must be present and a text, but it is not kept.
        text(object, u"code"_s, index);
        result.append(
            {text(object, u"en"_s, index), text(object, u"fr"_s, index), texts(object, u"divisions"_s, index)});
        ++index;
    }
    return result;
}

QStringList OriginRegions::divisionsOf(const QList<OriginRegion>& regions, const std::optional<QString>& region)
{
    // None and blank both end up empty and must return before the loop, as parse accepts empty
    // names and one of those would match.
    const QString wanted = region.value_or(QString()).trimmed().toLower();
    if (wanted.isEmpty())
        return {};
    for (const OriginRegion& candidate : regions) {
        if (candidate.en.toLower() == wanted || candidate.fr.toLower() == wanted)
            return candidate.divisions;
    }
    return {};
}

bool OriginRegions::coversCountry(const std::optional<QString>& country)
{
    const QString name = country.value_or(QString()).trimmed().toLower();
    if (name.isEmpty())
        return false;
    // The short codes must match whole, the names only at the start: "Cameroon (West)" passes,
    // "cmx" does not.
    return name == u"cm"_s || name == u"cmr"_s || name.startsWith(u"cameroon"_s) || name.startsWith(u"cameroun"_s);
}

QString OriginRegions::assetPath()
{
    Cache& shared = cache();
    const QMutexLocker lock(&shared.mutex);
    return pathOf(shared);
}

void OriginRegions::setAssetPathForTesting(const QString& path)
{
    Cache& shared = cache();
    const QMutexLocker lock(&shared.mutex);
    shared.pathOverride = path;
    // Dropped together with the path change, under one lock, so that the next load cannot answer
    // with the earlier file's list.
    shared.regions.reset();
}

} // namespace quillora::domain
