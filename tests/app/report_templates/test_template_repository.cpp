/*
 * Exercises TemplateRepository against a local database that is built anew for each test. A test
 * stores templates through create or published, assigns them to a school, level or class, and asks
 * resolve which one prints for a class. Templates are told apart by the space of their single
 * divider, which withDivider writes and dividerSpace reads back. Repository coroutines go through
 * run, while plain SQL on m_db checks the stored rows. A template must be published before its own
 * content can print, so most tests start from published.
 */
#include "core/async/run_task.h"
#include "features/report_templates/data/template_repository.h"
#include "quillora_domain/report_template/builtin_templates.h"
#include "quillora_domain/report_template/report_block.h"
#include "support/local_database_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::report_templates;
using domain::templates::BuiltinTemplates;
using domain::templates::DecisionBlock;
using domain::templates::DividerBlock;

namespace {

// A school with two levels: class c1 of level L1, class c2 of level L1, class c3 of level L2.
const char* const seed = "INSERT INTO level (id, school_id, name, order_index) VALUES ('L1','s1','Form 1',1),"
                         "('L2','s1','Form 2',2);"
                         "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1','s1','L1','1A'),"
                         "('c2','s1','L1','1B'),('c3','s1','L2','2A'),('x1','s2','LX','Other');";

// The space serves as a fingerprint of the template. The id stays that of the built-in, so create
// treats the result as a copy of a built-in unless the test changes the id first.
ReportTemplate withDivider(double space)
{
    ReportTemplate t = BuiltinTemplates::byId(u"builtin:standard"_s);
    t.blocks = {std::make_shared<const DividerBlock>(domain::templates::DividerSettings {space})};
    return t;
}

// Anything but exactly one divider gives -1. No test passes -1 as a space, so a wrong template
// cannot match an expected value.
double dividerSpace(const ReportTemplate& t)
{
    // The size is tested first because front() on an empty list is undefined.
    return t.blocks.size() == 1 && t.blocks.front()->as<DividerBlock>()
        ? t.blocks.front()->as<DividerBlock>()->settings().space
        : -1;
}

} // namespace

class TestTemplateRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so row counts and version
    // numbers start from the seed alone.
    void init()
    {
        m_db = std::make_unique<testing::LocalDatabaseFixture>();
        // Splitting at every semicolon works only while no seeded value contains one. The empty
        // piece after the last semicolon is skipped.
        const QStringList statements = QString::fromUtf8(seed).split(u';', Qt::SkipEmptyParts);
        for (const QString& statement : statements)
            m_db->execute(statement);
    }
    void cleanup() { m_db.reset(); }

    void resolveTakesClassOverLevelOverSchool()
    {
        const QString school = published(withDivider(1));
        const QString level = published(withDivider(2));
        const QString own = published(withDivider(3));
        run(m_repository.assign(ReportPeriod::term, u"s1"_s, std::nullopt, school));
        // For a level the class argument stays empty and the level id comes last, after the
        // argument for a built-in. With both empty, as in the call above, the assignment is the
        // school's.
        run(m_repository.assign(ReportPeriod::term, u"s1"_s, std::nullopt, level, std::nullopt, u"L1"_s));
        run(m_repository.assign(ReportPeriod::term, u"s1"_s, u"c1"_s, own));
        // c1 has its own assignment (3). c2 has none and takes that of its level L1 (2). c3
        // belongs to L2, which has none, so it gets the school's (1).
        QCOMPARE(dividerSpace(resolve(u"c1"_s).template_), 3.0);
        QCOMPARE(dividerSpace(resolve(u"c2"_s).template_), 2.0);
        QCOMPARE(dividerSpace(resolve(u"c3"_s).template_), 1.0);
        const ResolvedTemplate printed = resolve(u"c1"_s);
        QCOMPARE(printed.template_.id, own);
        // A version id is present only when a published version prints. The built-in fallbacks
        // below have none.
        QVERIFY(printed.versionId);
        // Another period has no assignment: the standard built-in with that period.
        const ResolvedTemplate annual = resolve(u"c1"_s, ReportPeriod::annual);
        QCOMPARE(annual.template_.id, u"builtin:standard"_s);
        QCOMPARE(annual.template_.period, ReportPeriod::annual);
        QVERIFY(!annual.versionId);
        // Another school's class, an unknown class and no class all print the standard built-in.
        for (const QString& classId : {u"x1"_s, u"nope"_s, QString()})
            QCOMPARE(resolve(classId).template_.id, u"builtin:standard"_s);

        // Removing the level's assignment hands its classes to the school's.
        run(m_repository.assign(ReportPeriod::term, u"s1"_s, std::nullopt, std::nullopt, std::nullopt, u"L1"_s));
        // Assigning neither a template nor a built-in to L1 removed its row, so c2 moves from
        // space 2 to space 1.
        QCOMPARE(dividerSpace(resolve(u"c2"_s).template_), 1.0);
        // Three rows were assigned and one was deleted. A row kept with empty values would still
        // count as 3.
        QCOMPARE(m_db->value(u"SELECT COUNT(*) FROM report_card_template_assignment"_s), u"2"_s);
    }

    void draftsDoNotChangeWhatPrints()
    {
        const QString id = published(withDivider(4));
        run(m_repository.assign(ReportPeriod::term, u"s1"_s, u"c1"_s, id));
        // The draft differs from the published version in both space and name, so the checks below
        // show which of the two takes effect at once.
        run(m_repository.saveDraft(id, withDivider(9), u"  Draft name "_s));
        QCOMPARE(dividerSpace(resolve(u"c1"_s).template_), 4.0);
        // The name belongs to the template row, so a draft changes it immediately, trimmed at both
        // ends. Only one template exists here, hence no WHERE.
        QCOMPARE(m_db->value(u"SELECT name FROM report_card_template"_s), u"Draft name"_s);
        QCOMPARE(m_db->value(u"SELECT published_version FROM report_card_template"_s), u"1"_s);
    }

    void neverPublishedPrintsItsBuiltin()
    {
        const QString id = create(BuiltinTemplates::byId(u"builtin:classic-annual"_s));
        QCOMPARE(m_db->value(u"SELECT base_id FROM report_card_template"_s), u"builtin:classic-annual"_s);
        // The template has no published version yet, so the built-in named in the assignment
        // prints in its place.
        run(m_repository.assign(ReportPeriod::term, u"s1"_s, u"c1"_s, id, u"builtin:bordered-grades"_s));
        const ResolvedTemplate printed = resolve(u"c1"_s);
        QCOMPARE(printed.template_.id, u"builtin:bordered-grades"_s);
        // The copy is annual but the request was for a term: the period asked for wins over the
        // template's own.
        QCOMPARE(printed.template_.period, ReportPeriod::term);
        run(m_repository.assign(ReportPeriod::term, u"s1"_s, u"c1"_s, id));
        // The second assign replaced the first and named no built-in. The fallback is then the
        // standard one, not classic-annual, although base_id records that as the origin.
        QCOMPARE(resolve(u"c1"_s).template_.id, u"builtin:standard"_s);
    }

    void storedBodiesDecode_data()
    {
        QTest::addColumn<QString>("body"); // "NULL" for a null body
        QTest::addColumn<int>("blocks");
        // Text that is not a JSON object falls back to the blocks of byId({}), while a null body
        // or an empty object decodes to a template without blocks.
        QTest::newRow("not JSON") << u"'{not json'"_s << int(BuiltinTemplates::byId({}).blocks.size());
        QTest::newRow("an array") << u"'[1,2]'"_s << int(BuiltinTemplates::byId({}).blocks.size());
        QTest::newRow("null") << u"NULL"_s << 0;
        QTest::newRow("empty object") << u"'{}'"_s << 0;
    }
    void storedBodiesDecode()
    {
        QFETCH(QString, body);
        QFETCH(int, blocks);
        const QString id = published(withDivider(1));
        run(m_repository.assign(ReportPeriod::term, u"s1"_s, u"c1"_s, id));
        // The body is spliced in as raw SQL, so each data row carries its own quotes and NULL
        // stays a real null. The one published version is the only row, so no WHERE is needed.
        m_db->execute(u"UPDATE report_card_template_version SET body = "_s + body);
        const ResolvedTemplate printed = resolve(u"c1"_s);
        // The id comes from the template row, not from the body, and so survives a body that
        // cannot be read.
        QCOMPARE(printed.template_.id, id);
        QCOMPARE(int(printed.template_.blocks.size()), blocks);
    }

    void publishingNumbersVersions()
    {
        const QString id = create(withDivider(1));
        // create stores 0 here. NULL must count the same, so that the first publish still returns
        // 1.
        m_db->execute(u"UPDATE report_card_template SET published_version = NULL"_s);
        QCOMPARE(run(m_repository.publish(id, u"First"_s, u"p1"_s, u"s1"_s, withDivider(1))), 1);
        QCOMPARE(run(m_repository.publish(id, u"Second"_s, std::nullopt, u"s1"_s, withDivider(2))), 2);
        // The inner query fixes the order that group_concat joins in. The dash shows that a
        // missing publisher is stored as NULL.
        QCOMPARE(m_db->value(u"SELECT group_concat(number || ':' || COALESCE(published_by, '-'), ',') FROM "
                             "(SELECT * FROM report_card_template_version ORDER BY number)"_s),
            u"1:p1,2:-"_s);
        QCOMPARE(m_db->value(u"SELECT name FROM report_card_template"_s), u"Second"_s);
        // A template that does not exist publishes nothing.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, run(m_repository.publish(u"missing"_s, u"X"_s, std::nullopt, u"s1"_s, withDivider(1))));
        QCOMPARE(m_db->value(u"SELECT COUNT(*) FROM report_card_template_version"_s), u"2"_s);
    }

    void archiveRemovesAssignmentsInOneTransaction()
    {
        const QString id = published(withDivider(1));
        const QString other = published(withDivider(2));
        run(m_repository.assign(ReportPeriod::term, u"s1"_s, u"c1"_s, id));
        run(m_repository.assign(ReportPeriod::annual, u"s1"_s, std::nullopt, id, std::nullopt, u"L2"_s));
        run(m_repository.assign(ReportPeriod::sequence, u"s1"_s, std::nullopt, other));
        // Earlier writes have already filled ps_crud. Its highest id marks where the rows written
        // by archive begin.
        const QString before = m_db->value(u"SELECT MAX(id) FROM ps_crud"_s);
        run(m_repository.archive(id));
        QCOMPARE(m_db->value(u"SELECT is_archived FROM report_card_template WHERE id = '"_s + id + u"'"_s), u"1"_s);
        // Both assignments of the archived template are gone, the class's and the level's, while
        // the other template keeps its own.
        QCOMPARE(m_db->value(u"SELECT group_concat(period) FROM report_card_template_assignment"_s), u"sequence"_s);
        // One distinct tx_id means that the archive flag and the deletions were committed
        // together. Had nothing been recorded, the count would be 0.
        QCOMPARE(m_db->value(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud WHERE id > "_s + before), u"1"_s);
        // One version for each of the two published templates: archiving deletes no version.
        QCOMPARE(m_db->value(u"SELECT COUNT(*) FROM report_card_template_version"_s), u"2"_s);
    }

    void createCopiesUnderTheNewName()
    {
        const QString fromBuiltin = create(BuiltinTemplates::byId(u"builtin:classic-annual"_s), u"  Mine  "_s);
        ReportTemplate schoolCopy = withDivider(1);
        // With the id of a stored template in place of a built-in's, create has no built-in origin
        // to record and leaves base_id null.
        schoolCopy.id = fromBuiltin;
        const QString fromSchool = create(schoolCopy);
        QCOMPARE(m_db->value(
                     u"SELECT COALESCE(base_id, '-') FROM report_card_template WHERE id = '"_s + fromSchool + u"'"_s),
            u"-"_s);
        QCOMPARE(
            m_db->value(u"SELECT name FROM report_card_template WHERE id = '"_s + fromBuiltin + u"'"_s), u"Mine"_s);
        QCOMPARE(
            m_db->value(u"SELECT period FROM report_card_template WHERE id = '"_s + fromBuiltin + u"'"_s), u"annual"_s);
        const ReportTemplate stored = TemplateRepository::decode(
            m_db->value(u"SELECT body FROM report_card_template WHERE id = '"_s + fromBuiltin + u"'"_s), fromBuiltin);
        // Only the name column is trimmed. The name inside the stored body keeps the spaces as
        // they were given.
        QCOMPARE(stored.name.fr, u"  Mine  "_s);
        QCOMPARE(stored.id, fromBuiltin);
        QCOMPARE(
            m_db->value(u"SELECT published_version FROM report_card_template WHERE id = '"_s + fromBuiltin + u"'"_s),
            u"0"_s);
    }

    void effectiveAssignmentFollowsThePriority()
    {
        // Builds an assignment from C strings, where a null pointer stands for an absent class,
        // level or template.
        const auto record = [](const char* classId, const char* levelId, const char* templateId,
                                ReportPeriod period = ReportPeriod::term) {
            const auto text
                = [](const char* value) { return value ? std::optional(QString::fromUtf8(value)) : std::nullopt; };
            return TemplateAssignment {std::nullopt, text(levelId), period, text(classId), text(templateId)};
        };
        // Each scope has two term records, so the order within a scope matters too. The record of
        // c2 is for the annual period and must be passed over when a term is asked for.
        const QList<TemplateAssignment> records
            = {record(nullptr, nullptr, "school-1"), record(nullptr, "L1", "level-1"), record(nullptr, "L1", "level-2"),
                record(nullptr, nullptr, "school-2"), record("c1", nullptr, "class-1"),
                record("c1", nullptr, "class-2"), record("c2", nullptr, "annual", ReportPeriod::annual)};
        const auto pick = [&](const char* level, const char* klass) {
            const auto found = effectiveAssignment(records, QString::fromUtf8(level), ReportPeriod::term,
                klass ? std::optional(QString::fromUtf8(klass)) : std::nullopt);
            return found && found->templateId ? *found->templateId : QString();
        };
        // Among records of one class the first wins, whereas for a level or a school the last one
        // does: level-2 and school-2 below.
        QCOMPARE(pick("L1", "c1"), u"class-1"_s);
        QCOMPARE(pick("L1", "c2"), u"level-2"_s);
        QCOMPARE(pick("L2", "c3"), u"school-2"_s);
        QVERIFY(!effectiveAssignment({}, u"L1"_s, ReportPeriod::term, u"c1"_s));
    }

    void watchListsLiveTemplates()
    {
        const QString b = create(withDivider(1), u"Beta"_s);
        create(withDivider(2), u"Alpha"_s);
        // This row goes in by SQL because its body must be unreadable. It sets no is_archived, and
        // a null there still counts as live.
        m_db->execute(u"INSERT INTO report_card_template (id, school_id, name, body) VALUES ('bad', 's1', 'Gamma', "
                      "'oops')"_s);
        run(m_repository.archive(b));
        QList<SchoolTemplateRow> rows;
        const auto source = m_repository.watch(u"s1"_s).release();
        source->start([&](const QList<SchoolTemplateRow>& value) { rows = value; }, [](std::exception_ptr) {});
        // The rows arrive through the callback while the event loop runs, so the check is retried
        // until both are there. Errors are swallowed above and would show up as a timeout here.
        QTRY_COMPARE(rows.size(), 2);
        QCOMPARE(rows[0].name, u"Alpha"_s);
        QCOMPARE(rows[1].template_.id, u"bad"_s);
        // A template with an unreadable body is still listed, with the fallback blocks that
        // resolve also uses.
        QCOMPARE(rows[1].template_.blocks.size(), BuiltinTemplates::byId({}).blocks.size());
    }

private:
    template <typename T> T run(QCoro::Task<T>&& task) { return async::runTask(std::move(task)); }
    // Task<> also fits the template above with T as void. Overload resolution prefers this
    // non-template version.
    void run(QCoro::Task<>&& task) { async::runTask(std::move(task)); }

    QString create(const ReportTemplate& t, const QString& name = u"Copy"_s)
    {
        return run(m_repository.create(t, name, u"s1"_s));
    }
    // Publishes the same content that it created, so the template has version 1 and its draft
    // equals what prints.
    QString published(const ReportTemplate& t)
    {
        const QString id = create(t);
        run(m_repository.publish(id, u"Copy"_s, std::nullopt, u"s1"_s, t));
        return id;
    }
    ResolvedTemplate resolve(const QString& classId, ReportPeriod period = ReportPeriod::term)
    {
        return run(m_repository.resolve(period, classId));
    }

    std::unique_ptr<testing::LocalDatabaseFixture> m_db;
    const TemplateRepository m_repository {};
};

// Supplies a core application without a GUI, whose event loop the asynchronous calls and the watch
// need.
QTEST_GUILESS_MAIN(TestTemplateRepository)
#include "test_template_repository.moc"
