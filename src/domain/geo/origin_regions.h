#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace quillora::domain {

// A region of origin of pupils of schools in Cameroon, with its divisions in file order.
struct OriginRegion {
    QString en;
    QString fr;
    QStringList divisions;

    bool operator==(const OriginRegion&) const = default;
};

// The region list is missing, is not JSON, or has an element of the wrong shape.
class RegionListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The regions of origin and their divisions, from the asset "assets/data/cm_regions.json".
class OriginRegions {
public:
    // The region list, read from the asset on first use and kept for the process. Throws RegionListError
    // when the asset cannot be read or parsed; nothing is kept then, and the next load tries again.
    static QCoro::Task<QList<OriginRegion>> load();

    // The regions of the asset's text ({"regions": [{"code", "en", "fr", "divisions": [...]}, ...]}).
    static QList<OriginRegion> parse(const QByteArray& json);

    // The divisions of the first region whose English or French name equals `region`, trimmed, without
    // regard to case; empty for none, a blank name or no match.
    static QStringList divisionsOf(const QList<OriginRegion>& regions, const std::optional<QString>& region);

    // Whether a school's country is Cameroon: "cm", "cmr", or a text beginning with "cameroon" or
    // "cameroun", trimmed and without regard to case.
    static bool coversCountry(const std::optional<QString>& country);

    // Where load reads: the data folder beside the executable, unless a test has set another file.
    static QString assetPath();
    // Reads `path` from now on (the default again when empty) and forgets the cached list.
    static void setAssetPathForTesting(const QString& path);
};

} // namespace quillora::domain
