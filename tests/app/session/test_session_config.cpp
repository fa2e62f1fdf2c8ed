// Where the backend address and public key come from: environment, settings, build, the local server.
#include "core/session/backend_config.h"

#include "core/async/run_task.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace quillora::session;

class TestSessionConfig : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes a small shell program into the temporary directory and returns its path. It stands in
    // for the local server program that resolve() may start.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body + '\n');
        // The owner's execute bit is required, or the program could not be started.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private Q_SLOTS:
    void resolve_data();
    void resolve();
    // Environment variables belong to the whole process and win over the settings, so one left set
    // would decide the rows that follow.
    void cleanup()
    {
        for (const char* name : {"QUILLORA_BACKEND_URL", "QUILLORA_BACKEND_KEY", "QUILLORA_BACKEND_PROGRAM"})
            qunsetenv(name);
    }
};

void TestSessionConfig::resolve_data()
{
    QTest::addColumn<QString>("envUrl");
    QTest::addColumn<QString>("envKey");
    QTest::addColumn<QString>("settingsUrl");
    QTest::addColumn<QString>("settingsKey");
    QTest::addColumn<QByteArray>("server"); // what the local server program does
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");

    // Prints the key only when called with --print-public-key, and otherwise exits with 2. The
    // blanks around the key have to be trimmed, as the rows expect plain key.from.server.
    const QByteArray prints = R"([ "$1" = --print-public-key ] && echo "  key.from.server " || exit 2)";
    // Taken from the build and not written out, so the rows hold whatever address was compiled in.
    const QString build = BackendConfig::buildUrl();
    QTest::newRow("build address, key from the local server")
        << QString() << QString() << QString() << QString() << prints << build << u"key.from.server"_s;
    QTest::newRow("settings over the build") << QString() << QString() << u"http://10.0.0.5:8000"_s << u"settings-key"_s
                                             << prints << u"http://10.0.0.5:8000"_s << u"settings-key"_s;
    // The slash at the end of the environment address is dropped in the result.
    QTest::newRow("environment over the settings")
        << u"http://localhost:9999/"_s << u"env-key"_s << u"http://10.0.0.5:8000"_s << u"settings-key"_s << prints
        << u"http://localhost:9999"_s << u"env-key"_s;
    // The program would print a key here too, so the empty key shows that it was not used for this
    // address.
    QTest::newRow("a remote address never asks the local server")
        << QString() << QString() << u"https://api.example.org"_s << QString() << prints << u"https://api.example.org"_s
        << QString();
    // Address and key are settled separately: the ftp address is passed over while the key from
    // the same source is kept.
    QTest::newRow("an unusable address gives way to the build's")
        << u"ftp://files.example.org"_s << u"k"_s << QString() << QString() << prints << build << u"k"_s;
    // The program prints oops before it fails, so output must count only with a successful exit.
    QTest::newRow("a local server that fails gives no key")
        << QString() << QString() << QString() << QString() << QByteArray("echo oops; exit 1") << build << QString();
}

void TestSessionConfig::resolve()
{
    // A key compiled into the build would fill in where the rows expect the server's key or none.
    if (!BackendConfig::buildPublicKey().isEmpty())
        QSKIP("this build carries a public key of its own");
    QFETCH(QString, envUrl);
    QFETCH(QString, envKey);
    QFETCH(QString, settingsUrl);
    QFETCH(QString, settingsKey);
    QFETCH(QByteArray, server);

    // Set only when the row has a value, so an empty column means the variable is absent.
    if (!envUrl.isEmpty())
        qputenv("QUILLORA_BACKEND_URL", envUrl.toUtf8());
    if (!envKey.isEmpty())
        qputenv("QUILLORA_BACKEND_KEY", envKey.toUtf8());
    qputenv("QUILLORA_BACKEND_PROGRAM", script(QString::fromLatin1(QTest::currentDataTag()), server).toUtf8());
    QSettings settings(m_dir.filePath(u"settings.ini"_s), QSettings::IniFormat);
    // All rows share one settings.ini in the temporary directory, so values of the row before must
    // go.
    settings.clear();
    if (!settingsUrl.isEmpty())
        settings.setValue(u"backend/url"_s, settingsUrl);
    if (!settingsKey.isEmpty())
        settings.setValue(u"backend/public_key"_s, settingsKey);

    const BackendConfig config = quillora::async::runTask(BackendConfig::resolve(settings));
    QTEST(config.url.toString(), "url");
    QTEST(config.publicKey, "key");
}

QTEST_GUILESS_MAIN(TestSessionConfig)
#include "test_session_config.moc"
