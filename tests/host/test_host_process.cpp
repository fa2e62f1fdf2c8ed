/*
 * Starts the built host executable as a child process and judges it by its exit code, its error
 * output and the arguments that reached the loaded application. Each run gets its own temporary
 * folder, into which the executable and, if given, an application library are copied. Environment
 * variables steer the test application and tell it where to write the arguments it received.
 * Everything is read back before the folder is deleted at the end of the run.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the real executable from a folder laid out like an installation: quillora and data/app.so.
class TestHostProcess : public QObject {
    Q_OBJECT

private:
    struct Run {
        // Stays apart from the codes the tests expect, 0 and 1.
        int exitCode = -1;
        QByteArray standardError;
        // Stays empty if the application wrote no arguments file, for instance because it was
        // never loaded.
        QList<QByteArray> arguments;
    };

    // An empty appLibrary leaves data without app.so. Each name in environment is set to "1", so
    // the entries act as switches and cannot carry values.
    static Run runHost(const QString& appLibrary, const QStringList& arguments, const QStringList& environment)
    {
        QTemporaryDir folder;
        const QString executable = folder.filePath(QStringLiteral("quillora"));
        QFile::copy(QStringLiteral(HOST_EXECUTABLE), executable);
        QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(folder.path()).mkdir(QStringLiteral("data"));
        if (!appLibrary.isEmpty())
            QFile::copy(appLibrary, folder.filePath(QStringLiteral("data/app.so")));

        const QString argumentsFile = folder.filePath(QStringLiteral("arguments.txt"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child run on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUILLORA_TEST_ARGS_OUT"), argumentsFile);
        for (const QString& entry : environment)
            env.insert(entry, QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(executable, arguments);
        if (!process.waitForFinished(20000)) {
            // A child that hangs for 20 seconds is killed. The second wait lets it end before its
            // output is read and the QProcess is destroyed.
            process.kill();
            process.waitForFinished();
        }

        Run run;
        // exitCode() has a meaning only after a normal exit, so a crashed or killed child is
        // reported as -1.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.standardError = process.readAllStandardError();
        QFile file(argumentsFile);
        if (file.open(QIODevice::ReadOnly)) {
            QList<QByteArray> lines = file.readAll().split('\n');
            // Splitting "61\n\n" gives "61", "" and "". Only the last piece goes, because an empty
            // line before it stands for an empty argument.
            lines.removeLast(); // after the last line break
            // Each line holds one argument in hex, so an argument may contain any byte, even a
            // line break.
            for (const QByteArray& line : lines)
                run.arguments.append(QByteArray::fromHex(line));
        }
        return run;
    }

private Q_SLOTS:
    void argumentsReachTheApplicationAndClosingExitsZero()
    {
        // The values cover a space, an empty argument and a letter outside ASCII, each of which is
        // easily lost or split on the way.
        const QStringList arguments {QStringLiteral("a"), QStringLiteral("b c"), QString(), QStringLiteral("école")};
        const Run run = runHost(QStringLiteral(HOST_TEST_APP), arguments, {QStringLiteral("QUILLORA_TEST_CLOSE")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.arguments.size(), 4);
        QCOMPARE(run.arguments.at(0), QByteArray("a"));
        QCOMPARE(run.arguments.at(1), QByteArray("b c"));
        QCOMPARE(run.arguments.at(2), QByteArray());
        QCOMPARE(QString::fromUtf8(run.arguments.at(3)), QStringLiteral("école"));
    }

    void failuresToStartExitOneBeforeAnyWindow_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QStringList>("environment");
        // An empty path makes runHost skip the copy of the library.
        QTest::newRow("no app.so") << QString() << QStringList();
        QTest::newRow("no entry point") << QStringLiteral(HOST_TEST_NO_ENTRY) << QStringList();
        QTest::newRow("view refused") << QStringLiteral(HOST_TEST_APP)
                                      << QStringList {QStringLiteral("QUILLORA_TEST_REFUSE")};
    }

    void failuresToStartExitOneBeforeAnyWindow()
    {
        QFETCH(QString, library);
        QFETCH(QStringList, environment);
        const Run run = runHost(library, {}, environment);
        QCOMPARE(run.exitCode, 1);
        // The actual error output is passed as the failure text, since the child's output is not
        // visible otherwise.
        QVERIFY2(run.standardError.contains("Failed to create view controller.\n"), run.standardError.constData());
    }
};

QTEST_GUILESS_MAIN(TestHostProcess)
#include "test_host_process.moc"
