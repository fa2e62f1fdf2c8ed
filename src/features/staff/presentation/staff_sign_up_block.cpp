#include "features/staff/presentation/staff_sign_up_block.h"

#include "core/async/run.h"
#include "core/async/shared_result.h"
#include "core/print/document_prompts.h"
#include "core/print/print_service.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/school/presentation/letterhead_provider.h"
#include "features/staff/data/staff_sign_up_pdf.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

constexpr int labelWidth = 130;

QCoro::Task<> fillLetterhead(state::ProviderScope* scope, async::SharedResult<print::SchoolLetterhead> result)
{
    print::SchoolLetterhead letterhead = co_await school::readLetterhead(*scope);
    result.resolve(std::move(letterhead));
}

} // namespace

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
        auto* value = widgets::makeLabel(
            staffSignUpValue(staffSignUpItem(m_details, line, std::nullopt)), theme::TextStyle::bodyMedium, this);
        value->setObjectName(u"credentialsValue"_s);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        QFont font = value->font();
        font.setWeight(QFont::DemiBold);
        value->setFont(font);
        if (line == StaffSignUpLine::schoolCode)
            m_schoolCode = value;
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
    }
    column->addLayout(grid);
    column->addSpacing(16);
    auto* howTo = widgets::makeLabel(texts.staffRecordHowTo(), theme::TextStyle::bodySmall, this);
    howTo->setObjectName(u"staffCredentialsHowTo"_s);
    howTo->setWordWrap(true);
    widgets::setTone(howTo, widgets::Tone::muted);
    column->addWidget(howTo);

    state::watch(this, school::letterheadProvider, [this](const state::AsyncValue<print::SchoolLetterhead>& head) {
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
    const QPointer<QWidget> screen(context);
    state::ProviderScope& scope = state::scopeFor(context);
    const async::SharedResult<print::SchoolLetterhead> letterhead;
    async::run(fillLetterhead(&scope, letterhead), u"letterhead"_s);
    QString printedBy;
    try {
        printedBy = scope.read(auth::userDisplayNameProvider);
    } catch (...) {
        // nobody signed in in this scope: the footer names no one
    }
    const std::shared_ptr<const l10n::AppLocalizations> catalogue = co_await print::chooseDocumentL10n(context);
    if (!catalogue || !screen)
        co_return;
    bool failed = false;
    try {
        print::SchoolLetterhead head = co_await letterhead;
        auto producer = [details, catalogue, head, printedBy]() {
            return staffCredentialsPdf(details, catalogue, head, printedBy);
        };
        co_await print::layoutPdf(producer, print::defaultPrintJobName);
    } catch (...) {
        failed = true;
    }
    if (failed && screen)
        widgets::showTransientMessage(screen, widgets::uiTexts().staffCredentialsPrintFailed());
}

} // namespace quillora::staff
