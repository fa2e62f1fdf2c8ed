/*
 * Holds two fixed lists that describe database tables as data: whole tables, and columns added to
 * a table that is declared elsewhere. Both are built on the first call and handed out by
 * reference, so callers share one copy that lasts as long as the program.
 */
#include "catalog/backend_tables.h"

namespace quillora::backend {

const std::vector<BackendTableDecl>& backendTableDecls()
{
    // Columns are separated by spaces, and a type may follow a colon. Adjacent literals are joined
    // as they stand, so the space that ends a broken line is needed: without it "platform " and
    // "app_version" would become one column. Every column named in a trailing group also appears
    // in its table's column string.
    static const std::vector<BackendTableDecl> decls = {
        {"platform_user", "person_id role created_at updated_at", {{"person_id"}}},
        {"legal_consent", "auth_user_id document version platform created_at updated_at",
            {{"auth_user_id", "document", "version"}}},
        {"client_error_log",
            "kind auth_user_id person_id school_id table_name op row_id code message detail payload:json platform "
            "app_version created_at",
            {}},
        {"deleted_record",
            "batch_id:integer school_id table_name row_id row_data:json deleted_at deleted_by restored_at batch_tag",
            {}},
        {"signature_profile", "school_id person_id full_name title signature_path stamp_path created_at updated_at",
            {{"school_id", "person_id"}}},
        {"notification", "recipient_auth_uid title body category link_section is_read:boolean created_at", {}},
        {"organization",
            "auth_user_id name type org_code status registration_number location review_note reviewed_by reviewed_at "
            "contact_email contact_phone website bio created_at updated_at",
            {}},
        {"org_offer",
            "organization_id kind reward_type title description amount:real status target_school_id created_at "
            "updated_at",
            {}},
        {"scholarship",
            "organization_id school_id title description reward_type amount:real currency audience basis "
            "target_school_id target_sub_class_id min_average:real slots:integer deadline status created_at updated_at",
            {}},
        {"scholarship_application",
            "scholarship_id student_id school_id applied_by recommended_by note status created_at updated_at", {}},
    };
    return decls;
}

const std::vector<ExtraColumnDecl>& extraColumnDecls()
{
    // The school table is not in the list above, so only its additional column is given here, in
    // the same name:type notation.
    static const std::vector<ExtraColumnDecl> decls = {
        {"school", "accepts_org_programs:boolean"},
    };
    return decls;
}

} // namespace quillora::backend
