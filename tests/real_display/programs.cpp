/*
 * Runs the server and the program as child processes for the journeys, each on a temporary folder
 * that goes with its object. The server's folder is filled by initDemo() before start(), copied
 * from a template that test processes share under a lock file. The application takes the server's
 * address and public key into its environment when it is constructed, so a later start() uses what
 * the server gave then. From there its output is cut into lines, and those lines are how a test
 * follows what it does.
 */
#include "programs.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace quillora::testing {
namespace {

QString program(const char* name)
{
    return QDir(QStringLiteral(QUILLORA_PROGRAM_DIR)).filePath(QString::fromLatin1(name));
}

// Port 0 asks the system for an unused port. The listener closes as it goes out of scope, which
// leaves the number for quillora-backend to bind in start().
int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A TCP connection within 200 ms counts as an answer. No request is sent, so this shows that
// something listens on the port and nothing more.
bool answers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

// Copies the files of `from` into `to`, folders included, but the lock of the server that wrote them.
bool copyFolder(const QString& from, const QString& to)
{
    // Hidden files have to be asked for, or the copy would lack them. Folders are made only on the
    // way to a file, so an empty folder is not copied.
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(from).relativeFilePath(path);
        // The whole relative path is compared, so only a lock at the top of `from` is left out.
        if (relative == u"backend.lock")
            continue;
        const QString target = QDir(to).filePath(relative);
        // QFile::copy never overwrites: a file of the same name already in `to` ends the copy with
        // false, and the files copied before it stay.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

// The folder of the demonstration school seeded by this build of the server today, made by the first journey
// that asks for it: seeding takes seconds of every core, and each journey starts from a copy instead.
QString demoTemplateFolder()
{
    const QFileInfo server(program("quillora-backend"));
    // The server's modification time, its size and today's date make the key, so a rebuilt server
    // or a new day leads to another folder. The hash only shortens them to a name: 16 hex digits,
    // the first 8 bytes of it.
    const QByteArray key
        = QCryptographicHash::hash((server.lastModified().toString(Qt::ISODateWithMs) + QString::number(server.size())
                                       + QDate::currentDate().toString(Qt::ISODate))
                                       .toUtf8(),
            QCryptographicHash::Sha1)
              .toHex()
              .left(16);
    return QDir(QStringLiteral(QUILLORA_PROGRAM_DIR))
        .filePath(QStringLiteral("../demo-template/") + QString::fromLatin1(key));
}

} // namespace

void endWithTheTest(QProcess& process)
{
    // Runs in the child between fork and exec, so it has to be set before start(). The kernel
    // keeps the setting over the exec and sends SIGTERM when the parent dies.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// The port is chosen once for the object's life: url() and the server's arguments agree before the
// server runs and after a restart.
BackendProcess::BackendProcess()
    : m_port(freePort())
{
}

BackendProcess::~BackendProcess()
{
    stop();
}

QStringList BackendProcess::dataArguments() const
{
    return {QStringLiteral("--data"), m_data.path(), QStringLiteral("--port"), QString::number(m_port)};
}

QString BackendProcess::seedDemo()
{
    const QString folder = demoTemplateFolder();
    QDir().mkpath(QFileInfo(folder).path());
    // The lock lies beside the template, not in it, so clearing the folder leaves it alone. A
    // second test process waits here while the first one seeds.
    QLockFile lock(folder + QStringLiteral(".lock"));
    // With zero, a lock is not taken for stale because of its age, however long the seeding holds
    // it.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return {};
    // This file stands for a finished template: while it is missing the folder is cleared and
    // seeded anew, and once it exists the folder is only copied.
    QFile accounts(folder + QStringLiteral(".accounts"));
    if (!accounts.exists()) {
        QDir(folder).removeRecursively();
        QProcess init;
        endWithTheTest(init);
        init.start(program("quillora-backend"),
            {QStringLiteral("--data"), folder, QStringLiteral("--port"), QStringLiteral("0"),
                QStringLiteral("--init-demo")});
        init.waitForFinished(120000);
        if (init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0 || !accounts.open(QIODevice::WriteOnly))
            return {};
        accounts.write(init.readAllStandardOutput());
        accounts.close();
    }
    // Read back from disk whether it was written just now or found, so both ways return the same
    // text.
    if (!accounts.open(QIODevice::ReadOnly) || !copyFolder(folder, m_data.path()))
        return {};
    return QString::fromUtf8(accounts.readAll());
}

// A failed seeding gives an empty text and so an empty list, which is how the caller learns of it.
QList<DemoAccount> BackendProcess::initDemo()
{
    QList<DemoAccount> accounts;
    const QStringList lines = seedDemo().split(u'\n');
    for (const QString& line : lines) {
        // "  <roles>  <code>  <e-mail>  <password>", the code column empty for none.
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 3 || !line.startsWith(u' '))
            continue;
        DemoAccount account;
        account.roles = words.first();
        account.password = words.last();
        // Roles and password are the outer words, and the @ tells the inner ones apart. Of four
        // words mid(1, 2) gives code and e-mail; of three, mid(1, 1) gives the e-mail alone and
        // the code stays empty.
        for (const QString& word : words.mid(1, words.size() - 2)) {
            if (word.contains(u'@'))
                account.email = word;
            else
                account.code = word;
        }
        if (!account.email.isEmpty())
            accounts << account;
    }
    return accounts;
}

bool BackendProcess::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    endWithTheTest(*m_process);
    m_process->start(program("quillora-backend"), dataArguments());
    if (!m_process->waitForStarted(5000))
        return false;
    // A started process does not listen yet, so the port is probed for up to 10 s. The probe after
    // the loop decides the result.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !answers(m_port))
        QTest::qWait(50);
    return answers(m_port);
}

void BackendProcess::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // SIGTERM lets the server end in order, SIGKILL follows after 10 s, and the last wait collects
    // a killed process.
    m_process->terminate();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
    m_process->waitForFinished(3000);
}

bool BackendProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString BackendProcess::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString BackendProcess::publicKey() const
{
    QProcess print;
    endWithTheTest(print);
    // A second, short run of the server on the same data folder prints the key; a run that prints
    // nothing gives an empty string.
    print.start(program("quillora-backend"), dataArguments() << QStringLiteral("--print-public-key"));
    print.waitForFinished(10000);
    return QString::fromUtf8(print.readAllStandardOutput()).trimmed();
}

ApplicationProcess::ApplicationProcess(const QString& display, const BackendProcess& backend)
{
    m_environment = QProcessEnvironment::systemEnvironment();
    const QDir home(m_home.path());
    for (const char* folder : {"config", "data", "cache", "runtime"})
        home.mkpath(QString::fromLatin1(folder));
    // The XDG base directory specification wants the runtime folder open to its owner only, mode
    // 0700.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment.insert(QStringLiteral("HOME"), home.path());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    m_environment.insert(QStringLiteral("DISPLAY"), display);
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.insert(QStringLiteral("QUILLORA_BACKEND_URL"), backend.url());
    m_environment.insert(QStringLiteral("QUILLORA_BACKEND_KEY"), backend.publicKey());
    m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_environment.insert(QStringLiteral("QUILLORA_PRINT_CAPTURE_DIR"), printFolder());
}

ApplicationProcess::~ApplicationProcess()
{
    stop();
}

void ApplicationProcess::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Set before terminate(): the finished handler can run inside waitForFinished() and would
        // report this wanted end as a fault.
        m_stopping = true;
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool ApplicationProcess::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(m_environment);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    endWithTheTest(*m_process);
    QObject::connect(m_process.get(), &QProcess::readyRead, m_process.get(), [this] { readLog(); });
    // A program that ends while a journey still drives it is a fault of the program: say how it ended and what it
    // said last, so the test's log shows more than a blank window.
    QObject::connect(
        m_process.get(), &QProcess::finished, m_process.get(), [this](int code, QProcess::ExitStatus status) {
            if (m_stopping)
                return;
            readLog();
            // The clamp serves short logs: of 12 lines all are shown, as 12 - 30 becomes 0; of 100
            // lines, those from index 70.
            qWarning().noquote() << QStringLiteral("quillora ended on its own (%1 %2); its last lines:")
                                        .arg(status == QProcess::CrashExit ? QStringLiteral("crash")
                                                                           : QStringLiteral("exit"))
                                        .arg(code)
                                 << '\n'
                                 << m_lines.mid(qMax(0, m_lines.size() - 30)).join(QLatin1Char('\n'));
        });
    m_stopping = false;
    m_process->start(program("quillora"), {});
    return m_process->waitForStarted(5000);
}

bool ApplicationProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void ApplicationProcess::readLog()
{
    // A read can end in the middle of a line, so the rest waits for the next one: "ab\ncd" adds
    // "ab" and keeps "cd", then "e\n" completes "cde". Decoding whole lines also keeps a UTF-8
    // character from being cut in two.
    m_partial += m_process->readAll();
    qsizetype end = 0;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

bool ApplicationProcess::logged(const QString& text) const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const QString& line) { return line.contains(text); });
}

QString ApplicationProcess::logLine(const QString& text) const
{
    for (const QString& line : m_lines)
        if (line.contains(text))
            return line;
    return {};
}

QString ApplicationProcess::printFolder() const
{
    return QDir(m_home.path()).filePath(QStringLiteral("printed"));
}

bool ApplicationProcess::waitForLog(const QString& text, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    // Lines arrive through readyRead, which needs a running event loop, and qWait provides it.
    // Lines collected before the call count too.
    while (!logged(text) && !deadline.hasExpired())
        QTest::qWait(50);
    return logged(text);
}

} // namespace quillora::testing
