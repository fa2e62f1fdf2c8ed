/*
 * Lays out a staff member's sign-up details as a column of labels, and passes such details on for
 * printing. The constructor builds the rows once from the details it is given. The school code
 * comes separately: its label is remembered in m_schoolCode and refilled when the letterhead watch
 * reports, and schoolCode() reads the text back from that label. Printing does not use the widget,
 * only the details and a context widget.
 */
#include "features/staff/presentation/staff_sign_up_block.h"

#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/school/presentation/letterhead_provider.h"
#include "features/school/presentation/school_print.h"
#include "features/staff/data/staff_sign_up_pdf.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

constexpr int labelWidth = 130;

} // namespace

// The lines are worked out from m_details, not from the parameter, which has already been moved
// from by then. This relies on m_details being declared before m_lines in the class.
StaffCredentialsBlock::StaffCredentialsBlock(StaffSignUpDetails details, bool showIntro, QWidget* parent)
    : QWidget(parent)
    , m_details(std::move(details))
    , m_lines(staffSignUpBlockLines(m_details))
{
    setObjectName(u"staffCredentialsBlock"_s);
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (showIntro) {
        auto* intro = widgets::makeLabel(
            texts.staffCredentialsHandOver(m_details.fullName.trimmed()), theme::TextStyle::bodyMedium, this);
        intro->setObjectName(u"staffCredentialsIntro"_s);
        intro->setWordWrap(true);
        column->addWidget(intro);
        column->addSpacing(16);
    }
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(0, labelWidth);
    grid->setColumnStretch(1, 1);
    for (int row = 0; row < m_lines.size(); ++row) {
        const StaffSignUpLine line = m_lines[row];
        auto* name = widgets::makeLabel(staffSignUpLabel(texts, line), theme::TextStyle::bodySmall, this);
        name->setObjectName(u"credentialsLabel"_s);
        name->setFixedWidth(labelWidth);
        name->setWordWrap(true);
        widgets::setTone(name, widgets::Tone::muted);
        // No school code is passed here (nullopt), so that row starts out as a missing value until
        // the watch below fills it.
        auto* value = widgets::makeLabel(
            staffSignUpValue(staffSignUpItem(m_details, line, std::nullopt)), theme::TextStyle::bodyMedium, this);
        value->setObjectName(u"credentialsValue"_s);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        QFont font = value->font();
        font.setWeight(QFont::DemiBold);
        value->setFont(font);
        // The pointer stays null when the lines hold no school code, so its users test it first.
        if (line == StaffSignUpLine::schoolCode)
            m_schoolCode = value;
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
    }
    column->addLayout(grid);
    column->addSpacing(16);
    auto* howTo = widgets::makeLabel(&widgets::UiTexts::staffRecordHowTo, theme::TextStyle::bodySmall, this);
    howTo->setObjectName(u"staffCredentialsHowTo"_s);
    howTo->setWordWrap(true);
    widgets::setTone(howTo, widgets::Tone::muted);
    column->addWidget(howTo);

    state::watch(this, school::letterheadProvider, [this](const state::AsyncValue<print::SchoolLetterhead>& head) {
        // An error counts as having no letterhead, which turns the code back into the
        // missing-value text instead of leaving an earlier one on screen.
        const print::SchoolLetterhead* letterhead = head.hasError() ? nullptr : head.valueOrNull();
        if (m_schoolCode)
            m_schoolCode->setText(staffSignUpValue(letterhead ? std::optional(letterhead->schoolCode) : std::nullopt));
    });
}

QString StaffCredentialsBlock::schoolCode() const
{
    return m_schoolCode ? m_schoolCode->text() : QString();
}

QCoro::Task<> printStaffCredentials(QWidget* context, StaffSignUpDetails details)
{
    // The closure owns the details, so they outlive this call, which returns while the task may
    // still be running. They are passed on without a move, while the other arguments are handed
    // over.
    auto pdf = [details = std::move(details)](auto catalogue, print::SchoolLetterhead letterhead, QString printedBy) {
        return staffCredentialsPdf(details, std::move(catalogue), std::move(letterhead), std::move(printedBy));
    };
    return school::printSchoolPdf(context, std::move(pdf), widgets::uiTexts().staffCredentialsPrintFailed());
}

} // namespace quillora::staff
