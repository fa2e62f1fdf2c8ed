/*
 * Supplies the French wording of the legal documents, in the same shape and order as the English
 * list. frenchDocuments gathers the results of the builders, which share the version and date
 * strings at the top. legalDocuments returns this list only when the interface language is French;
 * any other language gets the English one. Kinds and codes are the same in both languages, while
 * titles, headings and paragraphs are separate text that has to be updated by hand alongside the
 * English.
 */
#include "features/legal/domain/legal_texts.h"

using namespace Qt::StringLiterals;

namespace quillora::legal::detail {

namespace french {

// Independent of the English constant of the same name, since a const at namespace scope is
// private to its file. The two must hold the same value, because the interface language picks the
// list and a document would otherwise change version with the language. If only the English one
// went to 1.1, a French reader would be shown the 1.0 text while the outstanding documents, taken
// from the English list, carry 1.1.
const QString version = u"1.0"_s;
// The same day as in the English text, spelled out in French. No locale formatting is involved, so
// the two are edited together. The accents here and below need the compiler to read the source as
// UTF-8.
const QString updated = u"5 août 2026"_s;

// Nine sections with 18 paragraphs (3 in the first, 2 in each of the next seven, 1 in the last),
// matching the English policy one for one. Keeping that match lets a maintainer find the
// counterpart of a changed paragraph by its position.
LegalDocument privacyPolicy()
{
    // Figures and contact details are typed into the sentences, not inserted from settings. The 30
    // days for backups, for example, stand in the sixth section here and in the sixth section of
    // the English policy, so a new period has to be entered in both.
    return {LegalDocumentKind::privacy, version, u"Politique de confidentialité"_s, updated,
        {
            {u"Qui est responsable de vos données"_s,
                {u"Quillora est un logiciel détenu et exploité par Wendholt Studio."_s,
                    u"Chaque école ou organisation qui utilise Quillora est un espace distinct. L'école décide de "
                    u"ce qui est enregistré sur ses élèves, son personnel et les familles, et elle contrôle ces "
                    u"données. Wendholt Studio les traite selon les instructions de l'école."_s,
                    u"Parents et élèves : adressez-vous d'abord à votre école pour toute question sur ce qui est "
                    u"enregistré à votre sujet ou au sujet de votre enfant."_s}},
            {u"Ce que Quillora enregistre"_s,
                {u"Les dossiers des élèves (noms, classes, dates de naissance), les résultats scolaires (notes, "
                 u"bulletins, rangs), les présences, les contacts des responsables, les dossiers du personnel et "
                 u"les dossiers financiers des frais et paiements. Aucun numéro de carte n'est conservé."_s,
                    u"Les suivis de vie scolaire et les indicateurs d'alerte précoce qui aident l'école à repérer "
                    u"les élèves ayant besoin de soutien, ainsi que les comptes et les traces de connexion qui "
                    u"protègent les comptes."_s}},
            {u"Informations concernant des enfants"_s,
                {u"Les informations concernant des enfants sont traitées comme sensibles. Leur accès est limité "
                 u"selon le rôle et imposé par la base de données elle-même, pas seulement par les écrans."_s,
                    u"Les dossiers des élèves ne sont jamais vendus, jamais utilisés à des fins publicitaires et "
                    u"jamais utilisés pour entraîner des modèles."_s}},
            {u"Qui voit quoi"_s,
                {u"Le personnel voit sa propre école, dans les limites de son rôle. Les responsables voient leurs "
                 u"propres enfants. Les élèves voient leur propre dossier lorsque l'école l'autorise. Les "
                 u"organisations ne voient que des classements anonymes et agrégés."_s,
                    u"Le support de Wendholt Studio ne consulte les informations d'une école que pour résoudre une "
                    u"demande d'assistance. Chaque session est enregistrée et visible par la direction de "
                    u"l'école."_s}},
            {u"Fonctionnement hors ligne"_s,
                {u"Pour que Quillora fonctionne sans connexion, une copie de ce que vous pouvez voir est conservée "
                 u"sur votre appareil et synchronisée avec le serveur dès qu'une connexion est disponible."_s,
                    u"Protégez votre appareil par un mot de passe et déconnectez-vous sur les ordinateurs "
                    u"partagés."_s}},
            {u"Conservation et suppression"_s,
                {u"Les informations sont conservées tant que l'école reste cliente. Les sauvegardes chiffrées sont "
                 u"conservées 30 jours."_s,
                    u"Une école peut à tout moment exporter ses informations ou en demander l'effacement. Les "
                    u"traces des accès du support et des actions d'administration sont conservées après un "
                    u"effacement, sans données personnelles."_s}},
            {u"Vos droits"_s,
                {u"Vous pouvez demander une copie des informations vous concernant, leur correction et leur "
                 u"suppression. Adressez-vous d'abord à votre école ; si elle ne peut pas vous aider, écrivez à "
                 u"Wendholt Studio à privacy@quillora.app."_s,
                    u"La loi de votre pays peut vous accorder d'autres droits."_s}},
            {u"Sécurité"_s,
                {u"Les informations sont chiffrées pendant leur transport et sur les serveurs. Les règles d'accès "
                 u"sont imposées par la base de données à chaque requête."_s,
                    u"Nous recommandons d'activer la connexion en deux étapes sur chaque compte."_s}},
            {u"Modifications de cette politique"_s,
                {u"Lorsque cette politique change sur le fond, il vous sera demandé d'accepter la nouvelle "
                 u"version à votre prochaine connexion. La version en vigueur est toujours disponible dans les "
                 u"Paramètres."_s}},
        }};
}

// Sections with a single paragraph, such as the fifth, eighth and ninth, keep the inner braces
// because the second member of LegalSection is a list of strings, whatever its length.
LegalDocument termsAndConditions()
{
    // Titles are plain text, not markup: the consent checkbox escapes them for HTML before placing
    // them in a link, so an entity or tag typed here would show up literally there. Apostrophes
    // need no escaping in these literals, but a double quote or a backslash would.
    return {LegalDocumentKind::terms, version, u"Conditions générales"_s, updated,
        {
            {u"L'accord"_s,
                {u"Wendholt Studio fournit Quillora. En l'utilisant, vous acceptez ces conditions."_s,
                    u"Si vous utilisez Quillora en tant que membre d'une école, vous l'utilisez dans le cadre de "
                    u"l'accord entre votre école et Wendholt Studio."_s}},
            {u"Comptes"_s,
                {u"Les comptes sont délivrés par l'école, ou créés par l'utilisateur lorsque l'école le "
                 u"permet."_s,
                    u"Vous répondez de l'usage de votre compte et devez garder votre mot de passe secret. Un compte "
                    u"du personnel appartient à une seule école."_s}},
            {u"Usage acceptable"_s,
                {u"N'utilisez Quillora que pour faire fonctionner une école ou y participer. N'essayez pas "
                 u"d'accéder à des informations au-delà de vos droits, de perturber le service ou d'extraire des "
                 u"données en masse."_s,
                    u"Ne déposez dans la bibliothèque que des documents que vous avez le droit de partager. Les "
                    u"informations concernant des enfants restent dans le cadre des finalités de l'école."_s}},
            {u"Disponibilité"_s,
                {u"Quillora est conçu pour continuer à fonctionner hors ligne et se synchroniser plus tard, mais "
                 u"nous ne pouvons garantir un service ininterrompu. Des opérations de maintenance peuvent "
                 u"l'interrompre de temps à autre."_s,
                    u"Certaines versions doivent être installées avant de pouvoir continuer à utiliser "
                    u"l'application."_s}},
            {u"Frais et paiements"_s,
                {u"Les frais et paiements enregistrés dans Quillora sont les propres registres de l'école, de ce "
                 u"que ses élèves doivent et ont payé. Ce ne sont pas des paiements à Wendholt Studio."_s}},
            {u"Les données de votre établissement"_s,
                {u"Les données appartiennent à l'école. Elle peut les exporter à tout moment et en demander "
                 u"l'effacement."_s,
                    u"À la fin d'un accord, un export est proposé à l'école avant la suppression de ses "
                    u"données."_s}},
            {u"Limites"_s,
                {u"Quillora tient des registres ; il ne prend aucune décision concernant les élèves. Les "
                 u"indicateurs d'alerte précoce sont indicatifs et ne doivent jamais fonder seuls une "
                 u"décision."_s,
                    u"Les résultats ne sont exacts que dans la mesure où les données saisies le sont."_s}},
            {u"Modifications"_s,
                {u"Lorsque ces conditions changent sur le fond, il vous sera demandé de les accepter à "
                 u"nouveau."_s}},
            {u"Contact"_s, {u"Adressez vos questions sur ces conditions à Wendholt Studio à legal@quillora.app."_s}},
        }};
}

// Four sections with 1, 5, 2 and 1 paragraphs, as in the English statement. In the second section
// the reasons pair up by position: the third paragraph explains the contacts of guardians in both
// languages, so a reordering belongs in both files.
LegalDocument collectionStatement()
{
    // This statement repeats in shorter words several promises of the privacy policy above, such
    // as not selling data and not keeping card numbers. When one of the two texts changes, the
    // other has to be read again so that they do not contradict each other.
    return {LegalDocumentKind::dataCollection, version, u"Ce que nous collectons, en clair"_s, updated,
        {
            {u"En bref"_s,
                {u"Votre école enregistre ce dont elle a besoin pour fonctionner. Wendholt Studio le conserve pour "
                 u"l'école. Nous ne le vendons jamais, ne l'utilisons jamais pour la publicité et n'entraînons "
                 u"jamais de modèles avec."_s}},
            {u"Pourquoi chaque donnée est collectée"_s,
                {u"Noms et classes : pour les appels, les emplois du temps et les bulletins."_s,
                    u"Notes et présences : pour les résultats, les rangs et l'indicateur d'alerte précoce."_s,
                    u"Contacts des responsables : pour que l'école puisse joindre les familles."_s,
                    u"Frais et paiements : pour que l'école sache ce qui est dû et ce qui est payé."_s,
                    u"Traces de connexion : pour repérer un accès inhabituel à un compte."_s}},
            {u"Ce que nous ne collectons pas"_s,
                {u"Aucune coordonnée de carte ou de compte bancaire, et aucun suivi de votre position."_s,
                    u"Rien n'est pris sur votre appareil au-delà de ce que vous saisissez et de la version de "
                    u"l'application, utilisée uniquement pour signaler les mises à jour."_s}},
            {u"Sur votre appareil"_s,
                {u"La copie hors ligne de ce que vous pouvez voir reste à jour avec le serveur. La déconnexion et "
                 u"la désinstallation de l'application la suppriment."_s}},
        }};
}

} // namespace french

// Named apart from its English counterpart because both are declared in the same namespace with
// the same empty parameter list, where one name could not stand for two functions.
QList<LegalDocument> frenchDocuments()
{
    // The braces form an initializer list, whose elements are const, so the documents are copied
    // into the QList and not moved. This stays cheap because Qt strings and lists are implicitly
    // shared: a copy refers to the same text until one side is modified.
    return {french::privacyPolicy(), french::termsAndConditions(), french::collectionStatement()};
}

} // namespace quillora::legal::detail
