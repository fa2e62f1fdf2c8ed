/*
 * Builds the printable sheet with a pupil's sign-up details: one box for the pupil and one for the
 * guardian, whose content depends on guardianCaseOf(). The small helpers each return a list of
 * blocks that carries its own trailing space, so callers simply append them in reading order.
 * studentCredentialsPdf() collects these lists into one body, adds them to a document whose header
 * and footer come from the shared school frame, and awaits the finished bytes.
 */
#include "features/students/data/student_credentials_pdf.h"

#include "core/async/clock.h"
#include "core/print/pdf_blocks.h"
#include "core/print/pdf_document.h"
#include "core/print/pdf_theme.h"
#include "core/print/school_document.h"
#include "l10n/app_localizations.h"

namespace quillora::students {

namespace {

using print::Block;
using print::FontFace;

const QColor connectedGreen(46, 125, 50);
const QColor waitingOrange(239, 108, 0);
const QColor boxGrey(158, 158, 158);
const QColor labelGrey(97, 97, 97);
const QColor noteGrey(66, 66, 66);

// The value goes through signUpValue(), so a row is printed even when the value is missing;
// callers that want no row must leave it out themselves. The 8 below belongs to the row, so the
// last row in a box also adds it: with the 6 from section() the note starts 14 lower.
QList<Block> detailRow(const QString& label, const std::optional<QString>& value)
{
    return {print::row({{print::text(label, {FontFace::regular, 9, labelGrey}), print::Width::fixed(120)},
                {print::text(signUpValue(value), {FontFace::bold, 11}), print::Width::flex()}}),
        print::spacer(8)};
}

QList<Block> studentRows(
    const l10n::AppLocalizations& l10n, const StudentSignUpDetails& details, const print::SchoolLetterhead& letterhead)
{
    QList<Block> rows;
    rows << detailRow(l10n.staffRecordSchoolCode(), letterhead.schoolCode)
         << detailRow(l10n.studentCredentialsStudentCode(), details.studentCode)
         << detailRow(l10n.studentCredentialsDob(), details.dateOfBirth);
    return rows;
}

// A full-width box with its heading, rows and note, and the space below it.
QList<Block> section(const QString& heading, const QList<Block>& rows, const QString& note)
{
    QList<Block> inside {print::text(heading, {FontFace::bold, 12}), print::spacer(8)};
    inside << rows << print::spacer(6) << print::text(note, {FontFace::regular, 9, noteGrey});
    const Block framed = print::box(print::column(inside),
        {.padding = QMarginsF(14, 14, 14, 14), .borderWidth = 0.7, .borderColor = boxGrey, .radius = 4});
    return {framed, print::spacer(14)};
}

// Each case sets both the rows and the note. There is no default branch, so a new GuardianCase
// would print a box with only its heading and an empty note until it is handled here.
QList<Block> guardianSection(
    const l10n::AppLocalizations& l10n, const StudentSignUpDetails& details, const print::SchoolLetterhead& letterhead)
{
    QList<Block> rows;
    QString note;
    switch (guardianCaseOf(details)) {
    case GuardianCase::connected:
        rows << print::text(l10n.studentCredentialsParentConnected(), {FontFace::bold, 10, connectedGreen})
             << print::spacer(6);
        // Every connection gets its own group in the same box. The 4 after a group adds to the 8
        // of its last row, leaving 12 between two guardians.
        for (const GuardianConnection& connection : details.connections) {
            rows << detailRow(l10n.studentCredentialsGuardian(), connection.fullName)
                 << detailRow(l10n.studentCredentialsSignsInWith(), connection.email);
            // A missing or blank parent code drops the row altogether, unlike the name and e-mail
            // above, which are printed in any case.
            if (!connection.parentCode.value_or(QString()).trimmed().isEmpty())
                rows << detailRow(l10n.studentCredentialsParentCode(), connection.parentCode);
            rows << print::spacer(4);
        }
        note = l10n.studentCredentialsParentConnectedBody();
        break;
    case GuardianCase::notConnectedYet:
        // The contact rows come from the details here, as there is no connection to read them
        // from. The pupil's own rows follow, so this box can be used without the one above it.
        rows << print::text(l10n.studentCredentialsParentNotConnected(), {FontFace::bold, 10, waitingOrange})
             << print::spacer(6) << detailRow(l10n.studentCredentialsGuardian(), details.guardianName)
             << detailRow(l10n.studentCredentialsParentSignUpWith(), details.guardianEmail)
             << detailRow(l10n.studentCredentialsGuardianPhone(), details.guardianPhone) << print::spacer(4)
             << studentRows(l10n, details, letterhead);
        note = l10n.studentCredentialsParentAutoBody();
        break;
    case GuardianCase::noContact:
        rows << studentRows(l10n, details, letterhead);
        note = l10n.studentCredentialsParentNoContact();
        break;
    }
    return section(l10n.studentCredentialsForParent(), rows, note);
}

} // namespace

// The arguments are taken by value because the coroutine suspends while they are still needed. The
// catalogue must not be null: it is dereferenced for the texts, and the reference stays valid
// because this coroutine holds the pointer.
QCoro::Task<QByteArray> studentCredentialsPdf(StudentSignUpDetails details, QString fullName,
    std::shared_ptr<const l10n::AppLocalizations> catalogue, print::SchoolLetterhead letterhead, QString printedBy)
{
    const print::PdfTheme theme = co_await print::pdfTheme();
    const l10n::AppLocalizations& l10n = *catalogue;
    const QString title = l10n.studentCredentialsTitle();
    // One time for every page's footer, taken when the document is made.
    const QDateTime printedAt = async::clock().now().toLocalTime();
    // The letterhead and full name are copied into the frame, not moved, since the body below
    // reads them again.
    const print::SchoolDocument frame {letterhead, title, catalogue, fullName, printedBy, printedAt};
    print::PdfDocument document(theme, {});
    document.setTitle(title);
    // Header and footer each capture their own copy of the frame, so neither depends on this local
    // variable.
    document.setHeader([frame](const print::PageContext& page) { return frame.header(page); });
    document.setFooter([frame](const print::PageContext& page) { return frame.footer(page); });

    QList<Block> body {print::spacer(8)};
    body << detailRow(l10n.studentCredentialsChild(), fullName) << print::spacer(12)
         << section(l10n.studentCredentialsForStudent(), studentRows(l10n, details, letterhead),
                l10n.studentCredentialsStudentHowTo())
         << guardianSection(l10n, details, letterhead)
         << print::text(l10n.studentCredentialsNoPassword(), {FontFace::regular, 9, labelGrey});
    for (const Block& block : body)
        document.add(block);
    // The document is a local of this coroutine, so it stays alive until the awaited build has
    // finished.
    auto made = document.build();
    co_return co_await made;
}

} // namespace quillora::students
