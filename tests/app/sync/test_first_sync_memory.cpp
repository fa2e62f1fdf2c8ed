// The first sync of a school of 2,000 pupils (about half a million rows) to an empty device, in a process of its
// own that does nothing else, holds no more memory at its peak than a device may use: the answers are read and
// their rows bound as they come, a few at a time, whatever the school's size. The server runs in the test's
// process, so that its memory is not counted.
#include "support/sync_devices.h"

#include "core/async/run_task.h"
#include "data/demo/demo_school.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using sync::testing::Server;

namespace {

// The most the device process may hold at once, in KiB.
constexpr qint64 firstSyncPeakKiB = 150 * 1024;
const char* const deviceSwitch = "--first-sync-device";

// The process's peak resident memory so far, in KiB (0 where the system does not tell).
qint64 peakResidentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

// The device: syncs from `url` as the holder of `token` into a new file in `folder`, then prints the rows it
// holds and its peak memory.
int runDevice(const QStringList& arguments)
{
    const QUrl url(arguments.value(0));
    const QString token = arguments.value(1);
    const QString folder = arguments.value(2);
    local::Database database(folder + u"/device.db"_s);
    async::runTask(database.waitForReady());
    sync::SyncConnection connection(database);
    // As the program syncs: answers of the most changes the service gives.
    async::runTask(connection.connect(std::make_shared<sync::testing::RestConnector>(url, token, QByteArray()),
        sync::testing::quickSyncOptions(folder)));
    if (!QTest::qWaitFor([&] { return connection.status().hasSynced(); }, 240000))
        return 3;
    const QString rows = sync::testing::valueOf(
        database, u"SELECT (SELECT COUNT(*) FROM student) || ' ' || (SELECT COUNT(*) FROM mark)"_s);
    std::printf("rows %s\npeak %lld\n", qPrintable(rows), peakResidentKiB());
    return 0;
}

} // namespace

class TestFirstSyncMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFirstSyncOfALargeSchoolStaysUnderTheBound();
};

void TestFirstSyncMemory::theFirstSyncOfALargeSchoolStaysUnderTheBound()
{
    Server server;
    const demo::DemoSchool school = demo::generateSchool({}, 2026);
    server.seedSchool(school);
    const auto [token, uid] = server.signUp("teacher@memory.local");
    server.sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('memory-person', '" + uid
        + "', 'T'); INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('memory-role', '"
        + school.schoolId.toStdString() + "', 'memory-person', 'teacher', 1)");
    const std::string counted = server.scalar("SELECT (SELECT COUNT(*) FROM student) || ' ' || (SELECT COUNT(*) FROM "
                                              "mark)");

    QTemporaryDir folder;
    QProcess device;
    device.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    device.start(QCoreApplication::applicationFilePath(),
        {QString::fromLatin1(deviceSwitch), server.url().toString(), token, folder.path()});
    QVERIFY(device.waitForFinished(280000));
    QCOMPARE(device.exitCode(), 0);
    const QList<QByteArray> lines = device.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], "rows " + QByteArray::fromStdString(counted));
    const qint64 peak = lines[1].mid(5).toLongLong();
    qInfo("the device's peak memory during the first sync of %lld rows: %lld MB", qlonglong(school.rowCount()),
        peak / 1024);
    QVERIFY2(peak > 0 && peak <= firstSyncPeakKiB,
        qPrintable(u"peak %1 MB, bound %2 MB"_s.arg(peak / 1024).arg(firstSyncPeakKiB / 1024)));
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], deviceSwitch) == 0) {
        QCoreApplication app(argc, argv);
        return runDevice(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestFirstSyncMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_first_sync_memory.moc"
