// What the server is built from: its settings, its keys and its table catalogue.
#include "catalog/catalog.h"
#include "crypto/jwt.h"
#include "data/local/schema/schema.h"
#include "keys.h"
#include "settings.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sys/stat.h>

using namespace quillora::backend;

// Calls Settings::load, Keys::loadOrCreate and Catalog::standard directly, with no server started.
// Settings and keys are read from a folder, so those tests work in temporary folders they own. The
// catalogue is measured against the schema returned by appSchema, which serves as the reference
// for what must be present and what must be absent. Environment variables belong to the whole
// process, so the first test unsets each one as it moves down a layer. Slots ending in _data
// supply rows to the slot of the same name.
class TestBackendSetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsLayerFileEnvironmentAndCommandLine();
    void settingsRefuseWhatTheyCannotRead_data();
    void settingsRefuseWhatTheyCannotRead();
    void secretIsOwnerOnlyAndKeysAreStable();
    void catalogueHoldsTheSyncedTablesAndNoLocalOnes();
    void foreignKeysFollowColumnNames_data();
    void foreignKeysFollowColumnNames();
};

namespace {

// The stream is a temporary that closes at the end of the statement, so the whole text is on disk
// before a load reads it.
void writeFile(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString()) << text;
}

mode_t permissions(const std::string& path)
{
    // Zeroed so that a path that cannot be read gives 0, which fails the comparison with 0600.
    struct stat info { };
    ::stat(path.c_str(), &info);
    // The mask drops the file type bits: 0100600 becomes 0600.
    return info.st_mode & 0777;
}

} // namespace

void TestBackendSetup::settingsLayerFileEnvironmentAndCommandLine()
{
    QTemporaryDir dir;
    // Only port is set again by the higher layers; the other two keys show that an override
    // replaces one value and leaves the rest of the file in force.
    writeFile(dir.filePath(QStringLiteral("backend.conf")),
        "# local settings\nport = 1000\ntoken_lifetime = 60\nauto_confirm = false\n");
    // This names the folder that holds backend.conf, so it has to be set before the first load.
    qputenv("QUILLORA_DATA_DIR", dir.path().toUtf8());
    qputenv("QUILLORA_PORT", "2000");
    Settings settings = Settings::load();
    QCOMPARE(settings.dataDir.string(), dir.path().toStdString());
    QCOMPARE(settings.port, 2000);
    QCOMPARE(settings.tokenLifetime, 60);
    QCOMPARE(settings.autoConfirm, false);
    // The same key is now in three layers: 3000 passed in beats 2000 from the environment and 1000
    // from the file.
    settings = Settings::load({{"port", "3000"}});
    QCOMPARE(settings.port, 3000);
    qunsetenv("QUILLORA_PORT");
    QCOMPARE(Settings::load().port, 1000);
    qunsetenv("QUILLORA_DATA_DIR");
    QStandardPaths::setTestModeEnabled(true); // the per-user folder, without the user's own settings
    QCOMPARE(Settings::load().port, 54321);
}

void TestBackendSetup::settingsRefuseWhatTheyCannotRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("not a number") << "max_rows = many";
    // A well-formed number, but above 65535, the highest TCP port.
    QTest::newRow("not a port") << "port = 70000";
    QTest::newRow("unknown key") << "colour = blue";
    // 54321 is also the default port, so skipping this line silently would give the same settings;
    // only the exception tells the two apart.
    QTest::newRow("no equals sign") << "port 54321";
}

void TestBackendSetup::settingsRefuseWhatTheyCannotRead()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("backend.conf")), file.toStdString() + "\n");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Settings::load({{"data", dir.path().toStdString()}}));
}

void TestBackendSetup::secretIsOwnerOnlyAndKeysAreStable()
{
    QTemporaryDir dir;
    const Keys first = Keys::loadOrCreate(dir.path().toStdString());
    const std::string secretFile = dir.filePath(QStringLiteral("jwt_secret")).toStdString();
    QCOMPARE(permissions(secretFile), mode_t(0600));
    // The public key is itself a token signed with the secret, so it must verify like any other
    // and carry the anon role.
    const JwtCheck key = verifyJwt(first.publicKey(), first.secret(), unixNow());
    QCOMPARE(key.status, JwtStatus::valid);
    QCOMPARE(key.claims.value(QLatin1String("role")).toString(), QStringLiteral("anon"));

    ::chmod(secretFile.c_str(), 0644);
    // The mode was widened to 0644 just before: loading must narrow it again and still keep the
    // stored secret, or tokens already issued would stop verifying.
    const Keys again = Keys::loadOrCreate(dir.path().toStdString());
    QCOMPARE(permissions(secretFile), mode_t(0600));
    QCOMPARE(again.secret(), first.secret());
    QCOMPARE(again.publicKey(), first.publicKey());
    QVERIFY(again.derived("storage-url") != again.derived("totp-secret"));

    QTemporaryDir other;
    QVERIFY(Keys::loadOrCreate(other.path().toStdString()).secret() != first.secret());
}

void TestBackendSetup::catalogueHoldsTheSyncedTablesAndNoLocalOnes()
{
    const Catalog& catalog = Catalog::standard();
    for (const auto& spec : quillora::local::appSchema().tables) {
        const TableDef* table = catalog.table(spec.name.toStdString());
        if (spec.localOnly) {
            QVERIFY2(!table, qPrintable(spec.name));
            continue;
        }
        // On failure the macro returns from the test, so the column loop below never sees a null
        // table.
        QVERIFY2(table && table->synced, qPrintable(spec.name));
        for (const auto& column : spec.columnNames())
            QVERIFY2(table->column(column.toStdString()), qPrintable(spec.name + u'.' + column));
    }
    // The columns are given in another order than in the key's name: the lookup goes by the set of
    // columns, not their sequence.
    QCOMPARE(catalog.table("legal_consent")->uniqueKeyOn({"version", "auth_user_id", "document"})->name,
        std::string("legal_consent_auth_user_id_document_version_key"));
    QVERIFY(catalog.table("signature_profile")->uniqueKeyOn({"school_id", "person_id"}));
    QCOMPARE(catalog.table("role_assignment")->column("is_active")->type, ColumnType::boolean);
    QCOMPARE(catalog.table("mark")->column("score")->type, ColumnType::real);
    QVERIFY(!catalog.table("auth_user") && !catalog.table("storage_object") && !catalog.table("sqlite_master"));
}

void TestBackendSetup::foreignKeysFollowColumnNames_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("target"); // empty: no link
    QTest::newRow("plain") << "role_assignment"
                           << "school_id"
                           << "school";
    QTest::newRow("qualified") << "student"
                               << "current_sub_class_id"
                               << "sub_class";
    QTest::newRow("person by role") << "sub_class"
                                    << "class_master_person_id"
                                    << "person";
    QTest::newRow("two words") << "payment_allocation"
                               << "payment_id"
                               << "payment";
    // The target cannot be had by cutting _id from the column, which would leave charge.
    QTest::newRow("named otherwise") << "payment_allocation"
                                     << "charge_id"
                                     << "student_fee_charge";
    QTest::newRow("backend table") << "scholarship"
                                   << "organization_id"
                                   << "organization";
    // The ending _id alone makes no link.
    QTest::newRow("not a table") << "client_error_log"
                                 << "row_id"
                                 << "";
    QTest::newRow("auth user") << "person"
                               << "auth_user_id"
                               << "";
}

void TestBackendSetup::foreignKeysFollowColumnNames()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, target);
    const ForeignKey* key = Catalog::standard().table(table.toStdString())->foreignKey(column.toStdString());
    // No key gives a null string, which Qt compares equal to the empty target of the rows without
    // a link.
    QCOMPARE(key ? QString::fromStdString(key->target) : QString(), target);
}

QTEST_GUILESS_MAIN(TestBackendSetup)
#include "test_backend_setup.moc"
