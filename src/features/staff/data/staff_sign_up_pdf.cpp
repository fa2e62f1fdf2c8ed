/*
 * Turns one person's sign-up details into the bytes of a PDF. The coroutine waits for the theme
 * first, gives the document its title, header and footer, then collects the blocks in reading
 * order and waits again while the document is built. The boxed rows follow the order in which
 * staffSignUpSheetLines returns the lines, with staffSignUpLabel supplying the caption of each.
 */
#include "features/staff/data/staff_sign_up_pdf.h"

#include "core/async/clock.h"
#include "core/print/pdf_blocks.h"
#include "core/print/pdf_document.h"
#include "core/print/pdf_theme.h"
#include "core/print/school_document.h"
#include "l10n/app_localizations.h"

namespace quillora::staff {

namespace {

using print::Block;
using print::FontFace;

const QColor boxGrey(158, 158, 158);
const QColor labelGrey(97, 97, 97);
const QColor sentenceGrey(66, 66, 66);

} // namespace

QString staffSignUpLabel(const l10n::AppLocalizations& texts, StaffSignUpLine line)
{
    switch (line) {
    case StaffSignUpLine::name:
        return texts.staffRecordName();
    case StaffSignUpLine::staffCode:
        return texts.staffRecordCode();
    case StaffSignUpLine::schoolCode:
        return texts.staffRecordSchoolCode();
    case StaffSignUpLine::schoolEmail:
        return texts.staffRecordEmail();
    case StaffSignUpLine::personalEmail:
        return texts.staffRecordPersonalEmail();
    case StaffSignUpLine::phone:
        return texts.staffPhoneLabel();
    case StaffSignUpLine::role:
        return texts.addStaffRoleLabel();
    case StaffSignUpLine::department:
        return texts.staffRecordDepartment();
    }
    // The switch has no default case, so a compiler that checks switches can warn when a new line
    // has no label. A value outside the enumeration gets an empty label.
    return {};
}

// The parameters are taken by value because the coroutine suspends: its frame must own them until
// the last wait ends.
QCoro::Task<QByteArray> staffCredentialsPdf(StaffSignUpDetails details,
    std::shared_ptr<const l10n::AppLocalizations> catalogue, print::SchoolLetterhead letterhead, QString printedBy)
{
    const print::PdfTheme theme = co_await print::pdfTheme();
    // The catalogue must not be null. This reference stays valid because the frame holds the
    // shared pointer.
    const l10n::AppLocalizations& l10n = *catalogue;
    const QString title = l10n.staffCredentialsTitle();
    const QDateTime printedAt = async::clock().now().toLocalTime();
    const print::SchoolDocument frame {letterhead, title, catalogue, details.fullName, printedBy, printedAt};
    print::PdfDocument document(theme, {});
    document.setTitle(title);
    // Both callbacks capture their own copy of the frame, so neither depends on the local
    // variable.
    document.setHeader([frame](const print::PageContext& page) { return frame.header(page); });
    document.setFooter([frame](const print::PageContext& page) { return frame.footer(page); });

    QList<Block> rows;
    for (const StaffSignUpLine line : staffSignUpSheetLines(details)) {
        const QString value = staffSignUpValue(staffSignUpItem(details, line, letterhead.schoolCode));
        // The fixed label width makes the values start at the same left edge. The spacer follows
        // the last row too, leaving 10 + 16 below it inside the box.
        rows << print::row(
            {{print::text(staffSignUpLabel(l10n, line), {FontFace::regular, 10, labelGrey}), print::Width::fixed(130)},
                {print::text(value, {FontFace::bold, 12}), print::Width::flex()}})
             << print::spacer(10);
    }
    const Block box = print::box(print::column(rows),
        {.padding = QMarginsF(16, 16, 16, 16), .borderWidth = 0.7, .borderColor = boxGrey, .radius = 4});

    const QList<Block> body {print::spacer(12),
        print::text(l10n.staffCredentialsHandOver(details.fullName.trimmed()), {FontFace::regular, 10, sentenceGrey}),
        print::spacer(18), box, print::spacer(18), print::text(l10n.staffRecordHowTo(), {FontFace::regular, 10}),
        print::spacer(10), print::text(l10n.staffCredentialsNoPassword(), {FontFace::regular, 9, labelGrey})};
    for (const Block& block : body)
        document.add(block);
    // The document lives in the coroutine frame, so it outlasts the awaited build.
    auto made = document.build();
    co_return co_await made;
}

} // namespace quillora::staff
