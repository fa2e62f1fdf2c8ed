// Who may write to whom and what the screens call them: the opening rule's table, the contacts of the
// demonstration school's principal, a parent and a pupil, the attachment paths, initials and the time labels.
#include "core/async/run_task.h"
#include "data/local/power_sync_db.h"
#include "features/messaging/data/contacts_repository.h"
#include "features/messaging/domain/attachment_path.h"
#include "features/messaging/domain/initials.h"
#include "features/messaging/presentation/conversation_labels.h"
#include "features/messaging/presentation/message_time_labels.h"
#include "l10n/catalogues.h"
#include "quillora_domain/messaging/open_rule.h"
#include "support/demo_download.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::messaging;
using domain::messaging::Candidate;
using domain::messaging::Initiator;

namespace {

// Gives the first column as text; callers that need a number convert it themselves. The query is
// expected to have a row.
QString reachScalar(const QString& sql, const local::Params& params = {})
{
    return async::runTask(local::powerSyncDb->get(sql, params)).value(0).toString();
}

// A set, so a teacher with several offerings in one class counts once. A NULL in the column
// becomes an empty string among the ids.
QSet<QString> reachIds(const QString& sql, const local::Params& params)
{
    QSet<QString> ids;
    for (const local::Row& row : async::runTask(local::powerSyncDb->getAll(sql, params)))
        ids.insert(row.value(0).toString());
    return ids;
}

// Pupils have no person id and are left out, so the result can be shorter than the list.
QSet<QString> personIdsOf(const QList<Contact>& contacts)
{
    QSet<QString> ids;
    for (const Contact& contact : contacts) {
        if (contact.participant.personId)
            ids.insert(*contact.participant.personId);
    }
    return ids;
}

// True as soon as one of the contact's roles is in the set; a contact without roles, such as a
// guardian only, gives false.
bool hasAny(const Contact& contact, const QSet<QString>& roles)
{
    return std::any_of(
        contact.roles.begin(), contact.roles.end(), [&](const QString& role) { return roles.contains(role); });
}

// Compares each contact with the one before it, so a list of none or one passes. The checks return
// from this helper only: after a failure the test is marked as failed but its caller runs on.
void requireAccountsFirstByName(const QList<Contact>& contacts)
{
    for (qsizetype i = 1; i < contacts.size(); ++i) {
        const Contact& a = contacts[i - 1];
        const Contact& b = contacts[i];
        // False sorts before true, so once a contact without an account has appeared, no contact
        // with one may follow.
        QVERIFY(a.isPassive() <= b.isPassive());
        // Names are ordered within each of the two groups only; at the border between them the
        // alphabet starts again. Equal names may stand next to each other.
        if (a.isPassive() == b.isPassive())
            QVERIFY2(a.participant.fullName.toLower() <= b.participant.fullName.toLower(),
                qPrintable(a.participant.fullName + u" / "_s + b.participant.fullName));
    }
}

} // namespace

// Two kinds of test share this class. The contact tests compare the repository's answer with SQL
// written out here, over one generated school; the others check functions of their arguments alone
// and need no database.
class TestMessagingReach : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole class, so the tests share this school and must not change its rows.
    void initTestCase()
    {
        demo::SchoolSize size;
        size.pupils = 200;
        size.classes = 6;
        size.subjects = 8;
        size.attendanceDays = 1;
        const demo::DemoSchool school = demo::generateSchool(size);
        m_school = school.schoolId;
        m_db = std::make_shared<local::Database>(m_dir.filePath(u"quillora.db"_s));
        async::runTask(m_db->waitForReady());
        // The database has to be ready before the download is applied, and the rows must be in
        // place before the database is published to the code under test.
        async::runTask(m_db->applyDownload(bench::downloadOf(school)));
        // The pointer is set before the ready signal, so whoever waits for the signal finds a
        // database behind it.
        local::powerSyncDb = m_db;
        local::powerSyncReady.set();
    }

    void theRuleFollowsItsTable_data()
    {
        // The enum travels through the table as an int and is cast back where it is compared.
        QTest::addColumn<int>("initiator");
        QTest::addColumn<QStringList>("initiatorRoles");
        // A pupil, a leader, the office, other staff, a guardian only: each in scope, then out of scope.
        QTest::addColumn<QString>("inScope");
        // Each letter is the answer for one kind of candidate, Y if a conversation may be opened.
        // In "NNYYN" a parent is refused the pupil and the leader, may write to the office and
        // other staff, and is refused another guardian.
        QTest::addColumn<QString>("outOfScope");
        QTest::newRow("leadership") << int(Initiator::leadership) << QStringList {u"principal"_s} << u"YYYYY"_s
                                    << u"YYYYY"_s;
        QTest::newRow("office") << int(Initiator::office) << QStringList {u"secretary"_s} << u"YYYYY"_s << u"YYYYY"_s;
        // For a teacher, scope decides about pupils only: in scope the first letter is Y, out of
        // scope N. Leaders, the office and other staff can be reached either way, and guardians in
        // neither case.
        QTest::newRow("teaching") << int(Initiator::teaching) << QStringList {u"teacher"_s} << u"YYYYN"_s << u"NYYYN"_s;
        // The role of class master adds the guardians, but only those in scope: the last letter
        // turns from Y to N outside it.
        QTest::newRow("teaching, pastoral")
            << int(Initiator::teaching) << QStringList {u"class_master"_s} << u"YYYYY"_s << u"NYYYN"_s;
        // The office is open to a parent regardless of scope, other staff only within it. For a
        // pupil in the next row even the office is closed.
        QTest::newRow("parent") << int(Initiator::parent) << QStringList {} << u"NNYYN"_s << u"NNYNN"_s;
        QTest::newRow("student") << int(Initiator::student) << QStringList {} << u"NNNYN"_s << u"NNNNN"_s;
        QTest::newRow("nobody") << int(Initiator::nobody) << QStringList {} << u"NNNNN"_s << u"NNNNN"_s;
    }
    void theRuleFollowsItsTable()
    {
        QFETCH(int, initiator);
        QFETCH(QStringList, initiatorRoles);
        const QSet<QString> roles(initiatorRoles.begin(), initiatorRoles.end());
        // The candidates stand in the order of the letters in the expected strings. Their scope is
        // false here and is set by the loop below.
        const QList<Candidate> columns {{true, {}, false, false}, {false, {u"vice_principal"_s}, false, false},
            {false, {u"accountant"_s}, false, false}, {false, {u"hod"_s}, false, false}, {false, {}, true, false}};
        QFETCH(QString, inScope);
        QFETCH(QString, outOfScope);
        for (const bool scoped : {true, false}) {
            const QString& expected = scoped ? inScope : outOfScope;
            for (qsizetype column = 0; column < columns.size(); ++column) {
                Candidate candidate = columns[column];
                // The copy is changed, not the list, so the second pass starts from the same
                // candidates.
                candidate.inScope = scoped;
                QCOMPARE(domain::messaging::mayOpen(candidate, Initiator(initiator), roles) ? u'Y' : u'N',
                    expected.at(column));
            }
        }
        // With both flags false only the roles can decide. Leadership, office and teaching follow
        // from them; the parent and pupil rows have no roles, so they must come out as nobody.
        QCOMPARE(int(domain::messaging::initiatorOf(false, false, roles)),
            initiator == int(Initiator::parent) || initiator == int(Initiator::student) ? int(Initiator::nobody)
                                                                                        : initiator);
    }

    void thePrincipalReachesEverybody()
    {
        const QString principal = reachScalar(
            u"SELECT person_id FROM role_assignment WHERE role = 'principal' AND is_active = 1 LIMIT 1"_s);
        const QList<Contact> contacts
            = async::runTask(ContactsRepository().contacts(principal, std::nullopt, m_school));
        // EXISTS counts a person once, however many roles or children they have, where a join
        // would count each match. The principal is left out, as nobody is their own contact.
        const int persons = reachScalar(u"SELECT COUNT(*) FROM person p WHERE p.id != ?1 AND (EXISTS (SELECT 1 FROM "
                                        "role_assignment ra WHERE ra.person_id = p.id AND ra.is_active = 1 AND "
                                        "ra.school_id = ?2) OR EXISTS (SELECT 1 FROM guardian_link gl WHERE "
                                        "gl.guardian_person_id = p.id AND gl.school_id = ?2))"_s,
            {principal, m_school})
                                .toInt();
        const int pupils = reachScalar(u"SELECT COUNT(*) FROM student WHERE school_id = ?"_s, {m_school}).toInt();
        // Equality checks both directions by number: no one is missing and no one is listed twice.
        QCOMPARE(contacts.size(), persons + pupils);
        requireAccountsFirstByName(contacts);
    }

    void aParentReachesTheOfficeAndTheirChildrensTeachers()
    {
        // Takes a guardian who has no role but that of parent, active or not. A staff role would
        // widen what this person can reach and spoil the checks below.
        const QString parent = reachScalar(u"SELECT guardian_person_id FROM guardian_link gl WHERE NOT EXISTS "
                                           "(SELECT 1 FROM role_assignment ra WHERE ra.person_id = "
                                           "gl.guardian_person_id AND ra.role != 'parent') LIMIT 1"_s);
        QVERIFY(!parent.isEmpty());
        const QList<Contact> contacts = async::runTask(ContactsRepository().contacts(parent, std::nullopt, m_school));
        QVERIFY(!contacts.isEmpty());
        // The teachers of the classes this guardian's children are in, without those who are also
        // leaders: a leader stays out of a parent's reach even when teaching the child.
        const QSet<QString> teachers = reachIds(
            u"SELECT so.teacher_person_id FROM subject_offering so JOIN student s ON s.current_sub_class_id = "
            "so.sub_class_id JOIN guardian_link gl ON gl.student_id = s.id WHERE gl.guardian_person_id = ?1 "
            "AND NOT EXISTS (SELECT 1 FROM role_assignment ra WHERE ra.person_id = so.teacher_person_id AND "
            "ra.is_active = 1 AND ra.role IN ('principal', 'proprietor', 'vice_principal'))"_s,
            {parent});
        // Leaders are taken out here as well, since someone who is both secretary and
        // vice-principal counts as a leader.
        const QSet<QString> office = reachIds(u"SELECT person_id FROM role_assignment WHERE is_active = 1 AND role IN "
                                              "('secretary', 'accountant', 'school_it') AND person_id NOT IN (SELECT "
                                              "person_id FROM role_assignment WHERE is_active = 1 AND role IN "
                                              "('principal', 'proprietor', 'vice_principal'))"_s,
            {});
        // An empty set is contained in every set, so without this check the containment test below
        // could pass without testing anything.
        QVERIFY(!office.isEmpty());
        const QSet<QString> reached = personIdsOf(contacts);
        // This form of contains asks whether the whole set is included.
        QVERIFY(reached.contains(office));
        QVERIFY(reached.contains(teachers));
        for (const Contact& contact : contacts) {
            // No pupil may be among a parent's contacts, and each contact needs a staff role;
            // another guardian would fail the last check of the loop.
            QVERIFY(contact.participant.personId);
            QVERIFY(!hasAny(contact, domain::messaging::roles::leadership()));
            QVERIFY(hasAny(contact, domain::messaging::roles::staff()));
        }
        requireAccountsFirstByName(contacts);
    }

    void aPupilReachesOnlyTheStaffWhoTeachThem()
    {
        const QString pupil = reachScalar(u"SELECT id FROM student WHERE current_sub_class_id IS NOT NULL LIMIT 1"_s);
        const QList<Contact> contacts = async::runTask(ContactsRepository().contacts(std::nullopt, pupil, m_school));
        QVERIFY(!contacts.isEmpty());
        // The scope of a pupil is the teachers of the class's subjects and its class master; UNION
        // keeps someone who is both only once.
        const QSet<QString> scope = reachIds(
            u"SELECT so.teacher_person_id FROM subject_offering so JOIN student s ON s.current_sub_class_id = "
            "so.sub_class_id WHERE s.id = ?1 UNION SELECT sc.class_master_person_id FROM sub_class sc JOIN student s "
            "ON s.current_sub_class_id = sc.id WHERE s.id = ?1"_s,
            {pupil});
        for (const Contact& contact : contacts) {
            // Each contact must be in scope, but not everyone in scope must be a contact: a leader
            // or a member of the office who teaches the class is left out, as the next two checks
            // require.
            QVERIFY(contact.participant.personId && scope.contains(*contact.participant.personId));
            QVERIFY(!hasAny(contact, domain::messaging::roles::leadership()));
            QVERIFY(!hasAny(contact, domain::messaging::roles::office()));
        }
        // An id that matches no one gives an empty list, not an error.
        QVERIFY(async::runTask(ContactsRepository().contacts(u"nobody"_s, std::nullopt, m_school)).isEmpty());
    }

    void attachmentPathsKeepTheExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        // Only what follows the last dot counts, and its case is kept.
        QTest::newRow("several dots") << u"notes.final.PDF"_s << u"PDF"_s;
        QTest::newRow("no dot") << u"README"_s << u"bin"_s;
        // A final dot gives an empty extension, not "bin", which is for names without a dot. The
        // path then ends in the dot: "c1/r.".
        QTest::newRow("a final dot") << u"x."_s << QString();
    }
    void attachmentPathsKeepTheExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(attachmentExtension(name), extension);
        QCOMPARE(attachmentObjectPath(u"c1"_s, u"r"_s, name), u"c1/r."_s + extension);
    }

    void initialsCountWhatAReaderSees_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // A name without a visible letter still gets a sign, so that there is something to show.
        QTest::newRow("spaces") << u"   "_s << u"?"_s;
        QTest::newRow("one word") << u"ada"_s << u"AD"_s;
        QTest::newRow("one letter") << u"a"_s << u"A"_s;
        // Only the first two words count, and runs of spaces around them are ignored.
        QTest::newRow("three words") << u" mo   etoa  ngo "_s << u"MN"_s;
        // The e and its combining accent are two code units but one character to a reader.
        // Counting code units would give the accented E alone and lose the M.
        QTest::newRow("a combining accent") << u"e\u0301mile"_s << u"E\u0301M"_s;
        QTest::newRow("accents of both words") << u"e\u0301mile zo\u0301la"_s << u"E\u0301Z"_s;
        QTest::newRow("the label of a direct message") << u"Direct message"_s << u"DM"_s;
    }
    void initialsCountWhatAReaderSees()
    {
        QFETCH(QString, name);
        QTEST(initialsOf(name), "initials");
    }

    void timeLabelsFollowTheClock_data()
    {
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        // One minute still counts as online and two minutes do not. A time ahead of the clock, as
        // in the next row, is online too, so a device whose clock runs fast gives no negative
        // minutes.
        QTest::newRow("1 min") << 1 << u"Online"_s << u"En ligne"_s;
        QTest::newRow("ahead of the clock") << -5 << u"Online"_s << u"En ligne"_s;
        QTest::newRow("2 min") << 2 << u"Last seen 2 min ago"_s << u"Vu il y a 2 min"_s;
        QTest::newRow("59 min") << 59 << u"Last seen 59 min ago"_s << u"Vu il y a 59 min"_s;
        // From 60 minutes on the time of day replaces the count: one hour before the fixed noon is
        // 11:00.
        QTest::newRow("60 min") << 60 << u"Last seen at 11:00"_s << u"Vu à 11:00"_s;
        QTest::newRow("24 h") << 24 * 60 << u"Last seen Yesterday"_s << u"Vu Hier"_s;
        // After seven days there is no label at all; the empty text stands for nullopt.
        QTest::newRow("7 days") << 7 * 24 * 60 << QString() << QString();
    }
    void timeLabelsFollowTheClock()
    {
        QFETCH(int, minutesAgo);
        // The clock is fixed and passed in, so the labels do not depend on when the test runs.
        // Noon leaves room for an hour back within the same day.
        const QDateTime now(QDate(2026, 1, 14), QTime(12, 0));
        const auto english = l10n::lookupAppLocalizations(QLocale(QLocale::English));
        const auto french = l10n::lookupAppLocalizations(QLocale(QLocale::French));
        // A negative count turns into added seconds: -5 gives a time five minutes after now.
        const QDateTime seen = now.addSecs(-qint64(minutesAgo) * 60);
        QTEST(lastSeenLabel(*english, seen, now).value_or(QString()), "english");
        QTEST(lastSeenLabel(*french, seen, now).value_or(QString()), "french");
        QVERIFY(!lastSeenLabel(*english, std::nullopt, now));
    }

    void kindsHaveLabels()
    {
        const auto english = l10n::lookupAppLocalizations(QLocale(QLocale::English));
        const auto french = l10n::lookupAppLocalizations(QLocale(QLocale::French));
        // An empty title is replaced by the label of the kind, and the initials are then taken
        // from that label; a stored title, as in "Choir", is used as it is.
        QCOMPARE(displayTitle(*english, QString(), ConversationKind::direct), u"Direct message"_s);
        QCOMPARE(initialsOf(displayTitle(*english, QString(), ConversationKind::direct)), u"DM"_s);
        QCOMPARE(displayTitle(*english, u"Choir"_s, ConversationKind::group), u"Choir"_s);
        QCOMPARE(kindLabel(*english, ConversationKind::school), u"Whole school"_s);
        QCOMPARE(kindLabel(*french, ConversationKind::classGroup), u"Classe"_s);
        QCOMPARE(senderRoleLabel(*english, u"student"_s), u"Student"_s);
        QCOMPARE(senderRoleLabel(*english, u"class_master"_s), u"Class master"_s);
        // An unknown role code gets a general label, so the code itself does not reach the screen.
        QCOMPARE(senderRoleLabel(*english, u"unknown_code"_s), u"Member"_s);
    }

    void stampsTellTheWeekFromOlderDays()
    {
        const QDateTime now(QDate(2026, 1, 14), QTime(12, 0)); // a Wednesday
        const auto english = l10n::lookupAppLocalizations(QLocale(QLocale::English));
        const auto french = l10n::lookupAppLocalizations(QLocale(QLocale::French));
        // Six days back is Thursday 8 January, the last day a weekday can name clearly. Seven days
        // back is a Wednesday like today, so from there on the date is shown.
        QCOMPARE(shortTimestamp(*english, now.addDays(-6), now), u"Thu"_s);
        QCOMPARE(shortTimestamp(*english, now.addDays(-7), now), u"1/7/2026"_s);
        QCOMPARE(shortTimestamp(*french, now.addDays(-7), now), u"07/01/2026"_s);
        QCOMPARE(dayHeading(*english, now.addDays(-6), now), u"Thursday"_s);
        QCOMPARE(dayHeading(*english, now.addDays(-7), now), u"January 7, 2026"_s);
        QCOMPARE(dayHeading(*french, now.addDays(-7), now), u"7 janvier 2026"_s);
        QCOMPARE(shortTimestamp(*english, now.addSecs(-3600), now), u"11:00"_s);
        // The first message of a thread has none before it and still needs a heading for its day.
        QVERIFY(startsNewDay(std::nullopt, now));
        QVERIFY(!startsNewDay(now.addSecs(-60), now));
        // The two times are two minutes apart, but midnight lies between them: the calendar day
        // decides, not the time passed.
        QVERIFY(startsNewDay(QDateTime(QDate(2026, 1, 13), QTime(23, 59)), QDateTime(QDate(2026, 1, 14), QTime(0, 1))));
    }

private:
    QTemporaryDir m_dir;
    // The same database as local::powerSyncDb, through which the helpers above read.
    std::shared_ptr<local::Database> m_db;
    // The id the generator gave the school, which the contact tests pass to the repository and to
    // their own queries.
    QString m_school;
};

// As the class is declared in this .cpp file, moc's output for it has to be included after it.
QTEST_MAIN(TestMessagingReach)
#include "test_messaging_reach.moc"
