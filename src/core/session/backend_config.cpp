/*
 * Settles the backend address and the public key from ordered candidates, and derives service
 * addresses from the result. The address comes first, because only a loopback address lets a
 * missing key be asked from a local program. Finding no key is no error here: a warning is logged
 * and the configuration is returned with an empty key, which isComplete() reports.
 */
#include "core/session/backend_config.h"

#include "core/session/backend_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <QCoro/QCoroProcess>

using namespace Qt::Literals::StringLiterals;

namespace quillora::session {
namespace {

QString firstNonEmpty(std::initializer_list<QString> candidates)
{
    // A candidate of nothing but spaces counts as unset, and the winner is returned trimmed.
    for (const QString& candidate : candidates) {
        if (!candidate.trimmed().isEmpty())
            return candidate.trimmed();
    }
    return {};
}

QUrl checkedUrl(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    const bool usable = url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
        && !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment();
    // An unusable address gives way to the build's address, not to the next candidate in the list.
    if (!usable) {
        qCWarning(lcBackend) << "Ignoring the backend address" << text << "(an http or https address is needed)";
        url = QUrl(BackendConfig::buildUrl());
    }
    // Service paths are appended to it: no trailing slash, not even a lone one.
    QString path = url.path(QUrl::FullyEncoded);
    // "/base//" becomes "/base" and "/" becomes empty, since serviceUrl() adds its own slash.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

QString localServerProgram(const QProcessEnvironment& env)
{
    const QString configured = env.value(u"QUILLORA_BACKEND_PROGRAM"_s);
    if (!configured.isEmpty())
        return configured;
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"quillora-backend"_s);
}

// Asks the server program on this machine for the key of its data folder.
QCoro::Task<QString> keyFromLocalServer(const QProcessEnvironment& env)
{
    const QString program = localServerProgram(env);
    if (!QFileInfo(program).isExecutable())
        co_return QString();
    QProcess process;
    process.setProcessEnvironment(env);
    // Keeps the program's error output apart from the key, which is read from standard output
    // alone.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    auto coProcess = qCoro(process);
    const QStringList arguments {u"--print-public-key"_s};
    if (!co_await coProcess.start(program, arguments, QIODevice::ReadOnly)) {
        qCWarning(lcBackend) << "Could not start" << program << "to read the public key";
        co_return QString();
    }
    // A timeout after ten seconds, a crash and a non-zero exit code all end in an empty key. The
    // exit values are looked at only once the process has finished.
    if (!co_await coProcess.waitForFinished(std::chrono::seconds(10)) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        qCWarning(lcBackend) << program << "did not print a public key";
        co_return QString();
    }
    co_return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

bool BackendConfig::isLoopback() const
{
    const QString host = url.host();
    return host == u"localhost"_s || QHostAddress(host).isLoopback();
}

QUrl BackendConfig::serviceUrl(const QString& service) const
{
    QUrl result = url;
    // `service` may hold percent-encoded segments: keep them as they are.
    result.setPath(url.path(QUrl::FullyEncoded) + u'/' + service, QUrl::TolerantMode);
    return result;
}

QCoro::Task<BackendConfig> BackendConfig::resolve()
{
    const QSettings settings;
    // The inner call takes the settings by reference. Awaiting it here keeps them alive in this
    // coroutine's frame until it is done.
    co_return co_await resolve(settings);
}

QCoro::Task<BackendConfig> BackendConfig::resolve(const QSettings& settings)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    BackendConfig config;
    config.url = checkedUrl(
        firstNonEmpty({env.value(u"QUILLORA_BACKEND_URL"_s), settings.value(u"backend/url"_s).toString(), buildUrl()}));
    config.publicKey = firstNonEmpty(
        {env.value(u"QUILLORA_BACKEND_KEY"_s), settings.value(u"backend/public_key"_s).toString(), buildPublicKey()});
    if (config.publicKey.isEmpty() && config.isLoopback())
        config.publicKey = co_await keyFromLocalServer(env);
    if (config.publicKey.isEmpty())
        qCWarning(lcBackend) << "No public client key for" << config.url.toString()
                             << "- set QUILLORA_BACKEND_KEY or the backend/public_key setting";
    co_return config;
}

} // namespace quillora::session
