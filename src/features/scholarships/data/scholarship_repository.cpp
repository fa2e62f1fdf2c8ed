/*
 * Turns scholarship, application and offer operations into table requests through the shared
 * BackendClient, and the answers into domain objects, id and name pairs or raw JSON. Lists of
 * scholarships and applications go through scholarshipsWhere() and applicationsWhere(), which fix
 * the columns and the order, while new scholarships start from scholarshipBody() and then get
 * their owner and audience. Look-ups of the user's own rows begin with signedInUser() and send
 * nothing when nobody is signed in.
 */
#include "features/scholarships/data/scholarship_repository.h"

#include "core/session/backend_client.h"
#include "core/session/backend_error.h"

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

namespace {

// organization:organization_id(name) follows the foreign key and nests the owner's name in the
// row, and the school part does the same. The rows go to Scholarship::fromRow(), so a column it is
// to read must be listed here.
const QString scholarshipColumns
    = u"id,title,description,reward_type,amount,currency,audience,basis,target_school_id,target_sub_class_id,"
      "min_average,slots,deadline,status,organization:organization_id(name),school:school_id(name)"_s;
const QString applicationColumns
    = u"id,scholarship_id,student_id,status,note,scholarship:scholarship_id(title),student:student_id(first_name,"
      "last_name)"_s;

QString personName(const QJsonObject& row)
{
    // Trimming removes the joining space when a part is missing: "Ada" without a last name gives
    // "Ada", and two missing names give an empty text.
    return (row.value(u"first_name"_s).toString() + u' ' + row.value(u"last_name"_s).toString()).trimmed();
}

// The terms' columns after the owner's (and before the audience), then the rest, as QJsonObject keeps them.
void putTerms(QJsonObject& body, const ScholarshipTerms& terms)
{
    body.insert(u"title"_s, terms.title);
    if (!terms.description.isEmpty())
        body.insert(u"description"_s, terms.description);
    body.insert(u"reward_type"_s, terms.rewardType);
    // Optional terms are left out rather than sent as null. The test is for presence, not value,
    // so an amount of 0 is sent.
    if (terms.amount)
        body.insert(u"amount"_s, *terms.amount);
    body.insert(u"basis"_s, terms.basis);
    if (terms.minAverage)
        body.insert(u"min_average"_s, *terms.minAverage);
    if (terms.slots)
        body.insert(u"slots"_s, *terms.slots);
    if (terms.deadline && !terms.deadline->isEmpty())
        body.insert(u"deadline"_s, *terms.deadline);
    body.insert(u"status"_s, u"open"_s);
}

} // namespace

// Carries no owner, audience or target: create() and createForSchool() must add them before
// inserting.
QJsonObject scholarshipBody(const ScholarshipTerms& terms)
{
    QJsonObject body;
    putTerms(body, terms);
    return body;
}

ScholarshipRepository::ScholarshipRepository(std::shared_ptr<session::BackendClient> client)
    : m_client(std::move(client))
{
}

std::optional<QString> ScholarshipRepository::signedInUser() const
{
    const auto user = m_client->auth().currentUser();
    // A user with an empty id counts as signed out, so no look-up compares auth_user_id with an
    // empty text.
    if (!user || user->id.isEmpty())
        return std::nullopt;
    return user->id;
}

// The reading shared by open() and forOrg(), with one equality filter on the given column. The
// parameters are taken by value because a suspended coroutine can outlive its caller's arguments.
QCoro::Task<QList<Scholarship>> ScholarshipRepository::scholarshipsWhere(QString column, QString value) const
{
    auto reading
        = m_client->from(u"scholarship"_s).select(scholarshipColumns).eq(column, value).order(u"created_at"_s).rows();
    const QJsonArray rows = co_await reading;
    QList<Scholarship> read;
    for (const QJsonValue& row : rows)
        read.append(Scholarship::fromRow(row.toObject()));
    co_return read;
}

QCoro::Task<QList<ScholarshipApplication>> ScholarshipRepository::applicationsWhere(QString column, QString value) const
{
    auto reading = m_client->from(u"scholarship_application"_s)
                       .select(applicationColumns)
                       .eq(column, value)
                       .order(u"created_at"_s)
                       .rows();
    const QJsonArray rows = co_await reading;
    QList<ScholarshipApplication> read;
    for (const QJsonValue& row : rows)
        read.append(ScholarshipApplication::fromRow(row.toObject()));
    co_return read;
}

QCoro::Task<QList<Scholarship>> ScholarshipRepository::open() const
{
    auto reading = scholarshipsWhere(u"status"_s, u"open"_s);
    co_return co_await reading;
}

QCoro::Task<QList<Scholarship>> ScholarshipRepository::forOrg(QString organisationId) const
{
    auto reading = scholarshipsWhere(u"organization_id"_s, organisationId);
    co_return co_await reading;
}

// apply() sends school_id only when the recommendation has one, so an application made without it
// is not matched here unless the backend fills the column.
QCoro::Task<QList<ScholarshipApplication>> ScholarshipRepository::forSchool(QString schoolId) const
{
    auto reading = applicationsWhere(u"school_id"_s, schoolId);
    co_return co_await reading;
}

QCoro::Task<QList<ScholarshipApplication>> ScholarshipRepository::myApplications(QString studentId) const
{
    auto reading = applicationsWhere(u"student_id"_s, studentId);
    co_return co_await reading;
}

QCoro::Task<QList<ScholarshipApplication>> ScholarshipRepository::forScholarship(QString scholarshipId) const
{
    auto reading = applicationsWhere(u"scholarship_id"_s, scholarshipId);
    co_return co_await reading;
}

// With the default recommendation the body is just the two ids, and the other columns are left to
// the backend.
QCoro::Task<> ScholarshipRepository::apply(
    QString scholarshipId, QString studentId, Recommendation recommendation) const
{
    QJsonObject body {{u"scholarship_id"_s, scholarshipId}, {u"student_id"_s, studentId}};
    if (recommendation.schoolId)
        body.insert(u"school_id"_s, *recommendation.schoolId);
    if (recommendation.appliedBy)
        body.insert(u"applied_by"_s, *recommendation.appliedBy);
    if (recommendation.recommendedBy)
        body.insert(u"recommended_by"_s, *recommendation.recommendedBy);
    if (recommendation.note && !recommendation.note->isEmpty())
        body.insert(u"note"_s, *recommendation.note);
    auto inserting = m_client->from(u"scholarship_application"_s).insert(body).execute();
    co_await inserting;
}

// The audience is passed on as given, and target_school_id depends only on whether a school is
// passed, not on the audience.
QCoro::Task<> ScholarshipRepository::create(
    QString organisationId, ScholarshipTerms terms, QString audience, std::optional<QString> targetSchoolId) const
{
    QJsonObject body = scholarshipBody(terms);
    body.insert(u"organization_id"_s, organisationId);
    body.insert(u"audience"_s, audience);
    if (targetSchoolId)
        body.insert(u"target_school_id"_s, *targetSchoolId);
    auto inserting = m_client->from(u"scholarship"_s).insert(body).execute();
    co_await inserting;
}

// The school is both owner and target, and the audience follows from subClassId: school "s1" alone
// gives audience "school", while "s1" with class "c3" gives audience "class" and
// target_sub_class_id "c3".
QCoro::Task<> ScholarshipRepository::createForSchool(
    QString schoolId, ScholarshipTerms terms, std::optional<QString> subClassId) const
{
    QJsonObject body = scholarshipBody(terms);
    body.insert(u"school_id"_s, schoolId);
    body.insert(u"audience"_s, subClassId ? u"class"_s : u"school"_s);
    body.insert(u"target_school_id"_s, schoolId);
    if (subClassId)
        body.insert(u"target_sub_class_id"_s, *subClassId);
    auto inserting = m_client->from(u"scholarship"_s).insert(body).execute();
    co_await inserting;
}

QCoro::Task<> ScholarshipRepository::setStatus(QString applicationId, QString status) const
{
    // An update whose filter matches no row is not an error in itself, so the request asks for the
    // changed ids back and an empty list is turned into a refusal. Without that, a change that
    // never happened would look like a success. An id that does not exist ends in the same
    // refusal.
    auto updating = m_client->from(u"scholarship_application"_s)
                        .update({{u"status"_s, status}})
                        .eq(u"id"_s, applicationId)
                        .select(u"id"_s)
                        .rows();
    const QJsonArray changed = co_await updating;
    // 42501 is PostgreSQL's code for insufficient privilege, so callers can treat this like a
    // refusal raised by the database.
    if (changed.isEmpty())
        throw session::RestException(403, u"42501"_s, u"permission denied for table scholarship_application"_s);
}

QCoro::Task<std::optional<QJsonObject>> ScholarshipRepository::myOrgRow() const
{
    const std::optional<QString> user = signedInUser();
    if (!user)
        co_return std::nullopt;
    auto reading
        = m_client->from(u"organization"_s).select(u"id,name,status"_s).eq(u"auth_user_id"_s, *user).limit(1).rows();
    const QJsonArray rows = co_await reading;
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().toObject();
}

// Builds on myOrgRow() and compares the status exactly; a row without a status reads as an empty
// text and gives no id.
QCoro::Task<std::optional<QString>> ScholarshipRepository::myOrgId() const
{
    auto reading = myOrgRow();
    const std::optional<QJsonObject> row = co_await reading;
    if (!row || row->value(u"status"_s).toString() != u"approved")
        co_return std::nullopt;
    co_return row->value(u"id"_s).toString();
}

// The table must have id and auth_user_id columns; the two callers pass fixed names, not user
// input.
QCoro::Task<std::optional<QString>> ScholarshipRepository::ownRowId(QString table) const
{
    const std::optional<QString> user = signedInUser();
    if (!user)
        co_return std::nullopt;
    auto reading = m_client->from(table).select(u"id"_s).eq(u"auth_user_id"_s, *user).limit(1).rows();
    const QJsonArray rows = co_await reading;
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().toObject().value(u"id"_s).toString();
}

QCoro::Task<std::optional<QString>> ScholarshipRepository::myStudentId() const
{
    auto reading = ownRowId(u"student"_s);
    co_return co_await reading;
}

QCoro::Task<std::optional<QString>> ScholarshipRepository::myPersonId() const
{
    auto reading = ownRowId(u"person"_s);
    co_return co_await reading;
}

QCoro::Task<QList<NamedRow>> ScholarshipRepository::schoolStudents(QString schoolId, QString query) const
{
    // The pattern is quoted because commas and parentheses are separators inside an or filter, and
    // a typed "Ada, B" would otherwise split it. " ada " is searched as %ada%, and a blank query
    // becomes %%, which matches any name present, so up to 25 pupils come back unfiltered.
    const QString pattern = session::quotedRestValue(u'%' + query.trimmed() + u'%');
    // arg() fills all three %1 in one pass and does not rescan what it inserted, so a typed "%1"
    // stays as typed.
    auto reading = m_client->from(u"student"_s)
                       .select(u"id,first_name,last_name"_s)
                       .eq(u"school_id"_s, schoolId)
                       .or_(u"first_name.ilike.%1,last_name.ilike.%1,student_code.ilike.%1"_s.arg(pattern))
                       .limit(25)
                       .rows();
    const QJsonArray rows = co_await reading;
    QList<NamedRow> pupils;
    for (const QJsonValue& row : rows)
        pupils.append({row.toObject().value(u"id"_s).toString(), personName(row.toObject())});
    co_return pupils;
}

// order() gets no direction here, as in openSchools(), so classes and schools follow the same
// default direction.
QCoro::Task<QList<NamedRow>> ScholarshipRepository::subClasses(QString schoolId) const
{
    auto reading
        = m_client->from(u"sub_class"_s).select(u"id,name"_s).eq(u"school_id"_s, schoolId).order(u"name"_s).rows();
    const QJsonArray rows = co_await reading;
    QList<NamedRow> classes;
    for (const QJsonValue& row : rows)
        classes.append({row.toObject().value(u"id"_s).toString(), row.toObject().value(u"name"_s).toString()});
    co_return classes;
}

QCoro::Task<QJsonArray> ScholarshipRepository::openSchools() const
{
    auto reading
        = m_client->from(u"school"_s).select(u"id,name"_s).eq(u"accepts_org_programs"_s, true).order(u"name"_s).rows();
    co_return co_await reading;
}

QCoro::Task<QJsonArray> ScholarshipRepository::offers(QString organisationId) const
{
    auto reading = m_client->from(u"org_offer"_s)
                       .select(u"id,kind,reward_type,title,description,amount,status,target_school_id"_s)
                       .eq(u"organization_id"_s, organisationId)
                       .order(u"created_at"_s)
                       .rows();
    co_return co_await reading;
}

// Title and description are trimmed, and a description of spaces alone is left out, whereas
// scholarshipBody() would send it. No status is sent, so the first one is left to the backend.
QCoro::Task<> ScholarshipRepository::createOffer(QString organisationId, OfferTerms terms) const
{
    QJsonObject body {{u"organization_id"_s, organisationId}, {u"kind"_s, terms.kind},
        {u"reward_type"_s, terms.rewardType}, {u"title"_s, terms.title.trimmed()}};
    if (!terms.description.trimmed().isEmpty())
        body.insert(u"description"_s, terms.description.trimmed());
    if (terms.amount)
        body.insert(u"amount"_s, *terms.amount);
    if (terms.targetSchoolId)
        body.insert(u"target_school_id"_s, *terms.targetSchoolId);
    auto inserting = m_client->from(u"org_offer"_s).insert(body).execute();
    co_await inserting;
}

// Unlike the other methods, this one keeps failures from the caller: the call is both built and
// awaited inside the try, so a standard exception at either point gives an empty array, as does an
// answer that is not an array. A caller therefore cannot tell a failure from a school without
// results.
QCoro::Task<QJsonArray> ScholarshipRepository::topStudents(QString schoolId) const
{
    try {
        auto calling = m_client->rpc(u"org_top_students"_s, {{u"p_school"_s, schoolId}, {u"p_limit"_s, 10}}).execute();
        const session::RestResult result = co_await calling;
        co_return result.data.toArray();
    } catch (const std::exception&) {
        co_return QJsonArray();
    }
}

} // namespace quillora::scholarships
