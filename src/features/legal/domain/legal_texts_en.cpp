/*
 * Builds the English list of the legal documents from text compiled into the program.
 * englishDocuments calls one builder per kind, and each builder combines its own title and
 * sections with the version and date strings shared at the top. englishLegalDocuments keeps the
 * result in a static, so by that route the builders run once. Nothing is loaded or formatted at
 * run time, so a change of wording needs a rebuild.
 */
#include "features/legal/domain/legal_texts.h"

using namespace Qt::StringLiterals;

namespace quillora::legal::detail {

namespace english {

// The version of all the English documents at once. An acceptance is outstanding when its version
// differs from the current one, so going from 1.0 to 1.1 asks for all of them again; asking for
// one alone needs a separate value in its builder. Only the difference counts, not the order, so a
// lower number asks again too. A corrected typo with this left alone asks nobody.
const QString version = u"1.0"_s;
// Written exactly as it is to be shown, because the field is plain text that is not parsed or
// formatted here. Changing it alone does not ask users again, since acceptances are compared by
// version.
const QString updated = u"5 August 2026"_s;

// Both text files define a function of this name with external linkage; the enclosing namespace
// keeps the two definitions apart when the program is linked.
LegalDocument privacyPolicy()
{
    // The values fill LegalDocument by position. Version, title and date are all QString, so
    // swapping two of them still compiles. The last member, acceptedVersion, is left out and stays
    // empty. Each section is a heading and a list of paragraphs: neighbouring literals are joined
    // into one paragraph, and only a comma starts the next. Dropping the comma between two
    // paragraphs compiles and merges them, and a piece without its trailing space runs into the
    // next word.
    return {LegalDocumentKind::privacy, version, u"Privacy Policy"_s, updated,
        {
            {u"Who is responsible for your data"_s,
                {u"Quillora is software owned and operated by Wendholt Studio."_s,
                    u"Each school or organisation that uses Quillora is a separate tenant. The school decides what is "
                    u"recorded about its pupils, staff and families and controls that record. Wendholt Studio "
                    u"processes the information on the school's instructions."_s,
                    u"If you are a parent or a pupil, ask your school first about anything recorded about you or "
                    u"your child."_s}},
            {u"What Quillora records"_s,
                {u"Pupil records (names, classes, dates of birth), academic records (marks, report cards, "
                 u"positions), attendance, guardian contacts, staff records and financial records of fees and "
                 u"payments. No card numbers are stored."_s,
                    u"Pastoral records and early-warning scores that help the school notice pupils who need "
                    u"support, and account and sign-in records that keep accounts safe."_s}},
            {u"Children's information"_s,
                {u"Information about children is treated as sensitive. Access to it is limited by role and "
                 u"enforced by the database itself, not only by the screens."_s,
                    u"Pupil records are never sold, never used for advertising and never used to train "
                    u"models."_s}},
            {u"Who can see what"_s,
                {u"Staff see their own school, within what their role allows. Guardians see their own children. "
                 u"Pupils see their own record where the school enables it. Organisations see only anonymous, "
                 u"aggregate rankings."_s,
                    u"Wendholt Studio's support staff see a school's information only to resolve a support issue. "
                    u"Every such session is recorded and visible to the school's leadership."_s}},
            {u"Working offline"_s,
                {u"So that Quillora works without a connection, a copy of what you may see is stored on your "
                 u"device and synchronised with the server when a connection is available."_s,
                    u"Protect your device with a password, and sign out on shared computers."_s}},
            {u"Keeping and deleting information"_s,
                {u"Information is kept while the school remains a customer. Encrypted backups are kept for 30 "
                 u"days."_s,
                    u"A school can export its information or ask for it to be erased at any time. Records of "
                    u"support access and of administrative actions are kept after an erasure, without personal "
                    u"data."_s}},
            {u"Your rights"_s,
                {u"You may ask for a copy of the information held about you, for its correction and for its "
                 u"deletion. Contact your school first; if the school cannot help, contact Wendholt Studio at "
                 u"privacy@quillora.app."_s,
                    u"The law where you live may give you further rights."_s}},
            {u"Security"_s,
                {u"Information is encrypted in transit and at rest. Access rules are enforced by the database for "
                 u"every request."_s,
                    u"We recommend that every account turns on two-step sign-in."_s}},
            {u"Changes to this policy"_s,
                {u"When this policy changes in substance, you will be asked to accept the new version at your "
                 u"next sign-in. The current version is always available under Settings."_s}},
        }};
}

// Nine sections with 15 paragraphs (2, 2, 2, 2, 1, 2, 2, 1, 1), the same shape as the French text.
// No check compares the two, so a section added or removed here has to be carried over by hand.
LegalDocument termsAndConditions()
{
    // The promise in the text to ask again after a change of substance depends on the version
    // being changed together with the wording; the wording itself is not compared.
    return {LegalDocumentKind::terms, version, u"Terms and Conditions"_s, updated,
        {
            {u"The agreement"_s,
                {u"Wendholt Studio provides Quillora. By using it you agree to these terms."_s,
                    u"If you use Quillora as a member of a school, you use it under your school's agreement with "
                    u"Wendholt Studio."_s}},
            {u"Accounts"_s,
                {u"Accounts are issued by the school, or created by the user where the school allows it."_s,
                    u"You answer for what is done with your account and must keep your password secret. A staff "
                    u"account belongs to one school."_s}},
            {u"Acceptable use"_s,
                {u"Use Quillora only to run a school or to take part in one. Do not try to reach information "
                 u"beyond what you are entitled to, interfere with the service or extract data in bulk."_s,
                    u"Upload material to the library only when you have the right to share it. Information about "
                    u"children stays within the school's purposes."_s}},
            {u"Availability"_s,
                {u"Quillora is built to keep working offline and to synchronise later, but we cannot guarantee "
                 u"an uninterrupted service. Maintenance may pause it from time to time."_s,
                    u"Some releases must be installed before you can continue to use the application."_s}},
            {u"Fees and payments"_s,
                {u"The fee and payment records in Quillora are the school's own records of what its pupils owe "
                 u"and have paid. They are not payments to Wendholt Studio."_s}},
            {u"Your school's data"_s,
                {u"The data belongs to the school. The school can export it at any time and ask for it to be "
                 u"erased."_s,
                    u"When an agreement ends, the school is offered an export before its data is removed."_s}},
            {u"Limits"_s,
                {u"Quillora keeps records; it takes no decisions about pupils. Early-warning indicators are "
                 u"advisory and must never be the sole basis of a decision."_s,
                    u"Results are only as accurate as the data entered."_s}},
            {u"Changes"_s, {u"When these terms change in substance, you will be asked to accept them again."_s}},
            {u"Contact"_s, {u"Send questions about these terms to Wendholt Studio at legal@quillora.app."_s}},
        }};
}

// The title can be reworded without affecting links or recorded acceptances, because both go by
// the code of the kind, "data_collection", and not by the title.
LegalDocument collectionStatement()
{
    return {LegalDocumentKind::dataCollection, version, u"What we collect, in plain language"_s, updated,
        {
            {u"The short version"_s,
                {u"Your school records what it needs to run a school. Wendholt Studio stores it for the school. "
                 u"We never sell it, never advertise against it and never train models on it."_s}},
            {u"Why each thing is collected"_s,
                {u"Names and classes: for registers, timetables and report cards."_s,
                    u"Marks and attendance: for results, positions and the early-warning indicator."_s,
                    u"Guardian contacts: so that the school can reach families."_s,
                    u"Fee and payment records: so that the school knows what is owed and paid."_s,
                    u"Sign-in records: to notice unusual access to an account."_s}},
            {u"What we do not collect"_s,
                {u"No card or bank details, and no tracking of where you are."_s,
                    u"Nothing is taken from your device beyond what you enter and the version of the "
                    u"application, which is used only for update notices."_s}},
            {u"On your device"_s,
                {u"The offline copy of what you may see stays in step with the server. Signing out and "
                 u"uninstalling the application remove it."_s}},
        }};
}

} // namespace english

// The order has to follow legalDocumentKinds, with privacy first: legalDocument falls back to the
// first entry when a kind is not found, and the consent checkbox places its links in list order.
QList<LegalDocument> englishDocuments()
{
    // Each call builds a new list and reads the version and date strings, which are constructed at
    // program start. A static initialiser in another file must not call this, as those strings may
    // not be constructed yet; a first call after main has started is fine.
    return {english::privacyPolicy(), english::termsAndConditions(), english::collectionStatement()};
}

} // namespace quillora::legal::detail
