/*
 * Turns a compact list of table declarations into the Schema value that describes the local
 * database, and renders its tables and indexes as SQL text. On the first appSchema() call
 * buildSchema() runs each declaration's string through parseColumns() and then attaches the
 * indexes to the finished tables by name; later calls return that same value. The lookups search
 * it linearly and hand out pointers into it. The statement functions touch no database: they
 * return strings that applySchema() both runs and hashes, so the order of tables and columns
 * declared here reaches the recorded version.
 */
#include "data/local/schema/schema.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::local {
namespace {

// Lets a declaration say a word instead of a bare true or false. Tables marked localOnly get no
// upload queue triggers in applySchema(), so local writes to them are not queued by those.
enum Sync : bool { synced = false, localOnly = true };

// The raw form of a table: pointers to string literals, which lets the whole list be constexpr. No
// Qt string exists until buildSchema() converts them, as Latin-1.
struct TableDecl {
    const char* name;
    Sync sync;
    // Column names separated by spaces; ":integer" or ":real" after a name gives its type (text otherwise);
    // "+standard" stands for created_at, updated_at, last_synced_at and version (integer).
    const char* columns;
};

// Adjacent literals are joined without a separator, so a piece that is continued must end in a
// space: without it "badge_path " and "banner_path" would become one column. Leave `id` out,
// because createTableStatement() adds it and SQLite refuses a second one. An edit here changes the
// text that schemaVersion() hashes, so the next applySchema() goes through the tables again, and
// one whose columns differ in name, type or order is rebuilt.
constexpr TableDecl tableDecls[] = {
    {"school", synced,
        "name school_code type categories term_count:integer languages default_language branding badge_path "
        "banner_path is_active:integer verification_status fee_payment_mode fee_grace_days:integer country region city "
        "address owner_name registration_number vice_principal_count:integer principal_name principal_phone phone "
        "email submitted_at verified_at verified_by rejection_reason school_number domain short_name "
        "tt_periods_per_day:integer tt_days tt_break_period:integer tt_closing_time tt_period_minutes:integer "
        "+standard"},
    {"school_document", synced, "school_id category doc_type storage_path original_name uploaded_by status +standard"},
    {"school_verification_event", synced, "school_id event actor_person_id note created_at"},
    {"person", synced,
        "last_seen_at auth_user_id full_name email school_email phone preferred_lang sex date_of_birth bio avatar_path "
        "parent_code +standard"},
    {"role_assignment", synced, "school_id person_id role scope is_active:integer +standard"},
    {"academic_year", synced, "school_id label starts_on ends_on is_current:integer +standard"},
    {"term", synced, "school_id academic_year_id name sequence:integer starts_on ends_on is_current:integer +standard"},
    {"subject_group_level", synced, "school_id subject_group_id level_id +standard"},
    {"subject_group_subject", synced, "school_id subject_group_id subject_id is_compulsory:integer +standard"},
    {"report_card_template", synced,
        "school_id base_id name period body published_version:integer is_archived:integer +standard"},
    {"report_card_template_version", synced,
        "school_id template_id number:integer body published_by published_at +standard"},
    {"report_card_template_assignment", synced, "school_id level_id sub_class_id period template_id base_id +standard"},
    {"sequence", synced, "school_id academic_year_id term_id name sort_order:integer weight:real +standard"},
    {"sequence_window", synced,
        "school_id sequence_id level_id sub_class_id starts_on ends_on entry_closes_on +standard"},
    {"sequence_reopen", synced,
        "school_id sequence_id sub_class_id subject_id open_until reason reopened_by revoked_at +standard"},
    {"level", synced,
        "school_id allows_subject_choice:integer name order_index:integer is_exam_class:integer "
        "tt_periods_per_day:integer tt_days tt_break_period:integer +standard"},
    {"subject_group", synced, "school_id name max_electives:integer +standard"},
    {"sub_class", synced, "school_id level_id name class_master_person_id +standard"},
    {"department", synced, "school_id name hod_person_id +standard"},
    {"subject", synced, "school_id name department_id coefficient:real language +standard"},
    {"subject_offering", synced, "school_id subject_id sub_class_id term_id teacher_person_id +standard"},
    {"teacher_subject", synced, "school_id person_id subject_id +standard"},
    {"student", synced,
        "last_seen_at school_id auth_user_id first_name last_name gender date_of_birth status enrolment_year:integer "
        "current_sub_class_id subject_group_id student_code guardian_name guardian_phone guardian_email previous_class "
        "school_email photo_path photo_thumb_path photo_updated_at place_of_birth region_of_origin division_of_origin "
        "+standard"},
    {"enrolment", synced,
        "school_id student_id academic_year_id level_id sub_class_id status is_current:integer +standard"},
    {"assessment", synced,
        "school_id subject_offering_id term_id sequence_id kind rule best_n:integer name weight:real max_score:real "
        "+standard"},
    {"mark", synced, "school_id assessment_id student_id score:real remark +standard"},
    {"staff_employment", synced,
        "school_id person_id employment_type job_title staff_code department primary_department_id start_date end_date "
        "status base_salary:real +standard"},
    {"staff_payment", synced,
        "school_id person_id amount:real period method reference note status requested_by approved_by paid_by "
        "approved_at paid_at +standard"},
    {"exam_class_config", synced, "school_id level_id schema_kind min_passes:integer pass_mark:real +standard"},
    {"student_subject_selection", synced, "school_id student_id subject_id term_id +standard"},
    {"report_card", synced,
        "school_id template_version_id student_id term_id general_average:real position:integer status issued_by "
        "vp_signed_by principal_signed_by vp_signed_at principal_signed_at pdf_path +standard"},
    {"promotion_decision", synced,
        "school_id student_id academic_year_id from_level_id outcome approved:integer approved_by +standard"},
    {"external_result", synced, "school_id student_id exam_name subject_name grade +standard"},
    {"lesson_note", synced,
        "school_id subject_id sub_class_id term_id author_person_id title content coverage_percent:integer status "
        "validated_by validated_at +standard"},
    {"timetable_slot", synced,
        "school_id sub_class_id subject_id teacher_person_id day_of_week:integer period:integer room +standard"},
    {"teacher_availability", synced, "school_id person_id day_of_week:integer +standard"},
    {"fee_target", synced, "fee_structure_id sub_class_id +standard"},
    {"payroll_run", synced, "school_id period status +standard"},
    {"payslip", synced, "school_id payroll_run_id person_id gross:real deductions:real net:real +standard"},
    {"fee_structure", synced,
        "school_id level_id term_id academic_year_id name amount:real is_published:integer +standard"},
    {"student_fee_charge", synced,
        "school_id student_id fee_structure_id academic_year_id term_id amount:real waived_amount:real waived_reason "
        "due_on sub_class_id voided_at voided_reason +standard"},
    {"student_fee_exemption", synced,
        "school_id student_id academic_year_id term_id reason granted_by granted_at revoked_at revoked_reason "
        "revoked_by +standard"},
    {"payment", synced,
        "school_id student_id amount:real method reference recorded_by paid_on academic_year_id source provider "
        "provider_ref note reverses_payment_id +standard"},
    {"payment_allocation", synced, "school_id payment_id charge_id amount:real +standard"},
    {"announcement", synced, "school_id title body audience author_person_id +standard"},
    {"guardian_link", synced, "school_id guardian_person_id student_id relationship +standard"},
    {"class_attendance_record", synced,
        "school_id student_id sub_class_id subject_id teacher_person_id on_date day_of_week:integer period:integer "
        "is_extra:integer status marking_mode taken_at recorded_by +standard"},
    {"attendance_record", synced, "school_id student_id sub_class_id on_date status recorded_by +standard"},
    {"disciplinary_action", synced,
        "school_id student_id sub_class_id category description severity status reported_by occurred_on sanction "
        "sanctioned_by sanctioned_at +standard"},
    {"counselor_assignment", synced, "school_id person_id sub_class_id +standard"},
    {"wellbeing_note", synced, "school_id student_id counselor_person_id category note follow_up_on +standard"},
    {"audit_log", synced,
        "school_id actor_person_id actor_auth_uid action entity entity_id summary metadata created_at"},
    {"library_category", synced, "scope school_id name parent_id created_at updated_at version:integer"},
    {"library_material", synced,
        "scope school_id title authors description category_id category_name department_id material_type "
        "storage_bucket storage_path cover_path original_name mime_type size_bytes:integer status uploaded_by "
        "uploaded_by_role validated_by validated_at rejection_reason published_at view_count:integer created_at "
        "updated_at version:integer"},
    {"admission_application", synced,
        "school_id academic_year_id first_name last_name date_of_birth gender guardian_name guardian_phone "
        "guardian_email previous_school previous_class notes place_of_birth nationality region_of_origin "
        "division_of_origin home_address father_name father_date_of_birth father_place_of_birth father_occupation "
        "father_phone father_email mother_name mother_date_of_birth mother_place_of_birth mother_occupation "
        "mother_phone mother_email guardian_relationship guardian_date_of_birth guardian_place_of_birth "
        "guardian_occupation applied_sub_class_id status applied_on decided_by decided_at decision_reason student_id "
        "+standard"},
    {"app_meta", localOnly, "k v"},
    {"sync_failure", localOnly, "table_name op row_id code message detail payload at account_id"},
    {"media_cache", localOnly,
        "cache_key bucket object_path school_id kind bytes:integer fetched_at last_used_at pinned:integer"},
    {"media_upload_queue", localOnly,
        "cache_key bucket object_path content_type school_id entity_table entity_id state attempts:integer "
        "next_attempt_at last_error created_at"},
    {"conversation", synced,
        "school_id kind title sub_class_id organization_id post_policy is_system:integer created_by +standard"},
    {"conversation_member", synced,
        "conversation_id person_id student_id member_role last_read_at muted_until joined_at +standard"},
    {"message", synced,
        "conversation_id school_id sender_person_id sender_student_id body attachment_path attachment_name "
        "attachment_type attachment_size:integer reply_to_id sent_at edited_at deleted_at +standard"},
    {"conversation_invite", synced, "conversation_id person_id student_id invited_by status +standard"},
};

// Splits a declaration into words and turns each into one column, or four for "+standard", keeping
// their order. For example "name weight:real +standard" gives name as text, weight as real, then
// created_at, updated_at and last_synced_at as text and version as integer.
std::vector<ColumnSpec> parseColumns(const char* declaration)
{
    std::vector<ColumnSpec> columns;
    // Skipping empty parts keeps a doubled space, easily made where two literals meet, from
    // producing a column without a name.
    const auto words = QString::fromLatin1(declaration).split(u' ', Qt::SkipEmptyParts);
    for (const auto& word : words) {
        // The four columns land at the position of the word, and that position counts:
        // applySchema() compares column lists in order.
        if (word == u"+standard") {
            columns.push_back({QStringLiteral("created_at"), ColumnType::text});
            columns.push_back({QStringLiteral("updated_at"), ColumnType::text});
            columns.push_back({QStringLiteral("last_synced_at"), ColumnType::text});
            columns.push_back({QStringLiteral("version"), ColumnType::integer});
            continue;
        }
        // For "term_count:integer" the colon is at index 10, so the name is the first 10
        // characters and the type is the text from index 11. Without a colon the index is -1 and
        // the whole word is the name.
        const auto colon = word.indexOf(u':');
        const auto name = colon < 0 ? word : word.left(colon);
        // A view into `word`, which lives in `words` for the whole loop, so the view stays valid
        // while the type is compared below.
        const auto type = colon < 0 ? QStringView() : QStringView(word).mid(colon + 1);
        // An empty type matches neither word and becomes text. So does an unknown one such as
        // ":int", without an error, so a misspelt type shows up only in the column that results.
        columns.push_back({name,
            type == u"integer"    ? ColumnType::integer
                : type == u"real" ? ColumnType::real
                                  : ColumnType::text});
    }
    return columns;
}

// Works in two steps: first every table is added without indexes, then the indexes are attached.
// The order matters because the second step finds the tables by name and holds references into the
// vector, which adding another table could move.
Schema buildSchema()
{
    Schema schema;
    schema.tables.reserve(std::size(tableDecls));
    for (const auto& decl : tableDecls) {
        schema.tables.push_back(
            {QString::fromLatin1(decl.name), parseColumns(decl.columns), decl.sync == localOnly, {}});
    }
    // The name must be one of those in tableDecls, as the search result is dereferenced directly.
    // Renaming a table there means renaming it here and in the indexOn calls too.
    auto& attendance = *std::find_if(schema.tables.begin(), schema.tables.end(),
        [](const TableSpec& t) { return t.name == u"class_attendance_record"; });
    // This assignment replaces the table's whole index list, while indexOn below appends to it. An
    // indexOn call for this table therefore has to come after it.
    attendance.indexes = {
        {QStringLiteral("class_att_class_date"),
            {{QStringLiteral("sub_class_id"), true}, {QStringLiteral("on_date"), true}}},
        {QStringLiteral("class_att_student"), {{QStringLiteral("student_id"), true}}},
    };
    // The overview strips read every register mark and every fee payment of a school after each write: these
    // let them read the marks from an index alone and find a charge's payments without a scan.
    const auto indexOn = [&schema](const char* table, const char* name, std::initializer_list<const char*> columns) {
        auto& spec = *std::find_if(schema.tables.begin(), schema.tables.end(),
            [&](const TableSpec& t) { return t.name == QLatin1String(table); });
        // Index columns added this way are ascending; a descending one has to be written out as an
        // IndexColumn with `ascending` false.
        IndexSpec index {QString::fromLatin1(name), {}};
        for (const char* column : columns)
            index.columns.push_back({QString::fromLatin1(column), true});
        spec.indexes.push_back(std::move(index));
    };
    // An index serves lookups from its leading column on: this one finds a school's rows, already
    // grouped by class and status, and holds all three values, so counting statuses needs no visit
    // to the table.
    indexOn("attendance_record", "attendance_school_class_status", {"school_id", "sub_class_id", "status"});
    // The daily register finds a pupil's row of a day before each write, and each pupil's status of a day.
    indexOn("attendance_record", "attendance_student_date", {"student_id", "on_date", "status"});
    // charge_id leads so that a charge's payments lie together; amount follows so that adding them
    // up can be done from the index.
    indexOn("payment_allocation", "payment_allocation_charge", {"charge_id", "amount"});
    indexOn("student_fee_charge", "fee_charge_school", {"school_id"});
    // The report cards, the class results summary and the missing marks read a class's pupils, their offerings'
    // assessments and those assessments' marks: these find them without a scan of the whole school.
    indexOn("student", "student_current_class", {"current_sub_class_id"});
    // Serves a search by offering alone or by offering and sequence together. A search by sequence
    // alone gains little from it, since sequence_id is not the leading column.
    indexOn("assessment", "assessment_offering_sequence", {"subject_offering_id", "sequence_id"});
    indexOn("mark", "mark_assessment", {"assessment_id"});
    // The conversation list reads each conversation's newest message, its messages after the reader's marker and
    // its member rows; a thread reads its messages in order.
    indexOn("message", "message_conversation_sent", {"conversation_id", "sent_at"});
    indexOn("conversation_member", "conversation_member_conversation", {"conversation_id"});
    return schema;
}

} // namespace

// The names go into CREATE TABLE and are also compared by applySchema() with the types read back
// from the file. Those are upper-cased first, so the names here must stay in upper case or every
// start with a new version would rebuild tables.
QString sqlTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::integer:
        return QStringLiteral("INTEGER");
    case ColumnType::real:
        return QStringLiteral("REAL");
    // Text shares the final return, which also gives the function a value on every path.
    case ColumnType::text:
        break;
    }
    return QStringLiteral("TEXT");
}

// The pointer leads into `columns`, so it is valid only until that vector is changed or destroyed.
// The comparison is case-sensitive, although SQLite itself ignores ASCII case in column names.
const ColumnSpec* TableSpec::column(QStringView columnName) const
{
    const auto it
        = std::find_if(columns.begin(), columns.end(), [&](const ColumnSpec& c) { return c.name == columnName; });
    return it == columns.end() ? nullptr : &*it;
}

// The key is tested apart because column() does not know it. rebuildTable() depends on this:
// without it the ids would be left out of the copy to the new table.
bool TableSpec::hasColumn(QStringView columnName) const
{
    return columnName == idColumnName || column(columnName) != nullptr;
}

QStringList TableSpec::columnNames() const
{
    // The key comes first, as in createTableStatement(): app_meta gives id, k, v.
    QStringList names {idColumnName.toString()};
    for (const auto& c : columns)
        names.append(c.name);
    return names;
}

// Like column(), this returns a pointer into a vector. For a table of appSchema() it stays valid
// until the program ends, because that schema is static and const.
const TableSpec* Schema::table(QStringView tableName) const
{
    const auto it = std::find_if(tables.begin(), tables.end(), [&](const TableSpec& t) { return t.name == tableName; });
    return it == tables.end() ? nullptr : &*it;
}

// The function-local static is built by the first caller, and C++ makes other threads wait until
// it is complete. Afterwards it is not modified, so reading it from several threads needs no lock.
const Schema& appSchema()
{
    static const Schema schema = buildSchema();
    return schema;
}

QString quoteIdentifier(QStringView name)
{
    QString quoted = name.toString();
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // as well: a"b becomes "a""b".
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

// For app_meta the result is CREATE TABLE "app_meta" (id TEXT PRIMARY KEY NOT NULL, "k" TEXT, "v"
// TEXT). Declared columns get no constraint or default, so they accept NULL. There is no IF NOT
// EXISTS: the statement fails on an existing table, so callers run it only when the name is free.
QString createTableStatement(const TableSpec& table)
{
    // NOT NULL has to be spelled out, because SQLite otherwise allows NULL in a primary key that
    // is not an INTEGER one.
    QString sql = u"CREATE TABLE "_s + quoteIdentifier(table.name) + u" (id TEXT PRIMARY KEY NOT NULL"_s;
    for (const auto& c : table.columns)
        sql += u", "_s + quoteIdentifier(c.name) + u' ' + sqlTypeName(c.type);
    return sql + u')';
}

// alignIndexes() pairs statement i with index i, so there must be exactly one statement per index,
// in the same order. attendance_student_date gives CREATE INDEX "attendance_student_date" ON
// "attendance_record" ("student_id" ASC, "on_date" ASC, "status" ASC).
QStringList createIndexStatements(const TableSpec& table)
{
    QStringList statements;
    for (const auto& index : table.indexes) {
        QStringList columns;
        for (const auto& c : index.columns)
            columns.append(quoteIdentifier(c.name) + (c.ascending ? u" ASC"_s : u" DESC"_s));
        statements.append(u"CREATE INDEX "_s + quoteIdentifier(index.name) + u" ON "_s + quoteIdentifier(table.name)
            + u" ("_s + columns.join(u", "_s) + u')');
    }
    return statements;
}

} // namespace quillora::local
