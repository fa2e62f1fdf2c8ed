/*
 * Reads release numbers from text, orders them and writes them back. Parsing works from the
 * outside in: blanks around the text, a leading v, the build after the plus, then the dotted
 * parts. Text that fails at one of these steps gives no version at all, not a partly filled one.
 */
#include "quillora_domain/updates/app_version.h"

#include <QHashFunctions>
#include <QStringList>

namespace quillora::domain {
namespace {

std::optional<qint64> readInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<AppVersion> AppVersion::tryParse(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString core = text->trimmed();
    if (core.isEmpty())
        return std::nullopt;
    if (core.startsWith(u'v') || core.startsWith(u'V'))
        core.remove(0, 1);

    AppVersion version;
    const qsizetype plus = core.indexOf(u'+');
    if (plus >= 0) {
        const auto build = readInteger(core.mid(plus + 1));
        if (!build)
            return std::nullopt;
        version.build = *build;
        core.truncate(plus);
    }

    const QStringList parts = core.split(u'.');
    if (parts.size() > 3)
        return std::nullopt;
    qint64* fields[] = {&version.major, &version.minor, &version.patch};
    // Parts not given keep their 0, so "3" reads as 3.0.0. The number reader accepts blanks around
    // digits, hence the trim comparison, which turns down "1. 2".
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto number = readInteger(parts.at(i));
        if (!number || *number < 0 || parts.at(i).trimmed() != parts.at(i))
            return std::nullopt;
        *fields[i] = *number;
    }
    return version;
}

int AppVersion::compareTo(const AppVersion& other) const
{
    // Fields compare in the order they are declared, the build last: 2.9.0 is older than 2.9.0+21,
    // which is older than 2.9.1.
    const auto order = *this <=> other;
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString AppVersion::toString() const
{
    const QString core = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    return build < 1 ? core : core + u'+' + QString::number(build);
}

size_t qHash(const AppVersion& version, size_t seed)
{
    return qHashMulti(seed, version.major, version.minor, version.patch, version.build);
}

} // namespace quillora::domain
