#include "features/finance/presentation/fee_exemption_sheet.h"

#include "core/state/ref.h"
#include "core/theme/icon.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::finance {

const state::Family<state::AsyncValue<QList<ExemptionRow>>, QString> studentExemptionsProvider
    = state::family<QString>([](state::Ref& ref, const QString& studentId) {
          return ref.stream(FeeExemptionRepository().watchStudent(studentId));
      });

namespace {

// What the sheet closed with: lifting a hold, or restoring the exemption of that id.
const QString kGrant = u"grant"_s;
const QString kRestorePrefix = u"restore:"_s;

QWidget* liftedRow(const ExemptionRow& exemption, widgets::AppSheet& sheet, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* row = new QWidget(parent);
    row->setObjectName(u"exemptionLifted"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->addWidget(new widgets::IconView(u"lock_open"_s, 20, theme::ColorRole::primary, row), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    auto* period = widgets::makeLabel(
        exemption.termName.value_or(texts.feeExemptionWholeYear()), theme::TextStyle::bodyLarge, row);
    period->setWordWrap(true);
    words->addWidget(period);
    auto* reason = widgets::makeLabel(exemption.reason, theme::TextStyle::bodySmall, row);
    reason->setWordWrap(true);
    widgets::setTone(reason, widgets::Tone::muted);
    words->addWidget(reason);
    line->addLayout(words, 1);
    auto* restore = widgets::makeButton(&widgets::UiTexts::feeExemptionRestore, widgets::ButtonVariant::text, row);
    restore->setObjectName(u"exemption_restore"_s);
    QObject::connect(
        restore, &QPushButton::clicked, &sheet, [&sheet, id = exemption.id] { sheet.finish(kRestorePrefix + id); });
    line->addWidget(restore, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

QCoro::Task<bool> showFeeExemptionSheet(
    QWidget* context, std::optional<QString> actingPersonId, QString schoolId, QString studentId, QString studentName)
{
    QPointer<QWidget> guard(context);
    const FeeExemptionRepository repository;
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto readingYear = repository.currentYearAndTerms(schoolId);
    const CurrentYearAndTerms year = co_await std::move(readingYear);
    if (!guard)
        co_return false;
    const QString title = texts.feeHoldTitle(studentName);
    if (!year.yearId) {
        auto notice = widgets::showAppSheet(context, title, [](widgets::AppSheet& sheet) -> QWidget* {
            auto* text
                = widgets::makeLabel(&widgets::UiTexts::feeExemptionNoYear, theme::TextStyle::bodyMedium, &sheet);
            text->setObjectName(u"exemptionNoYear"_s);
            text->setWordWrap(true);
            return text;
        });
        co_await std::move(notice);
        co_return false;
    }
    QList<ExemptionRow> active;
    try {
        auto readingActive = repository.activeExemptions(studentId);
        active = co_await std::move(readingActive);
    } catch (const std::exception&) {
        active.clear();
    }
    if (!guard)
        co_return false;

    QString why;
    std::optional<QString> termId;
    auto content = [&](widgets::AppSheet& sheet) -> QWidget* {
        auto* box = new QWidget(&sheet);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* explain = widgets::makeLabel(&widgets::UiTexts::feeExemptionExplain, theme::TextStyle::bodyMedium, box);
        explain->setWordWrap(true);
        column->addWidget(explain);
        if (!active.isEmpty()) {
            column->addWidget(
                widgets::makeLabel(&widgets::UiTexts::feeExemptionLiveTitle, theme::TextStyle::titleSmall, box));
            for (const ExemptionRow& exemption : active)
                column->addWidget(liftedRow(exemption, sheet, box));
            column->addWidget(widgets::makeDivider(box));
        }
        QList<widgets::PickerOption<QString>> periods {{QString(), texts.feeExemptionWholeYear(), {}, {}}};
        for (const TermChoice& term : year.terms)
            periods.append({term.id, term.name, {}, {}});
        auto* period = new widgets::PickerField<QString>(
            &widgets::UiTexts::feeExemptionPeriod,
            [&termId](const QString& value) { termId = value.isEmpty() ? std::nullopt : std::optional(value); },
            periods, QString(), {}, box);
        period->setObjectName(u"exemption_period"_s);
        column->addWidget(period);
        column->addWidget(widgets::makeLabel(&widgets::UiTexts::feeExemptionReason, theme::TextStyle::labelLarge, box));
        auto* reason = new QPlainTextEdit(box);
        reason->setObjectName(u"exemption_reason"_s);
        widgets::bindPlaceholder(reason, &widgets::UiTexts::feeExemptionReasonHint);
        const int line = reason->fontMetrics().lineSpacing();
        reason->setMinimumHeight(2 * line + 16);
        reason->setMaximumHeight(4 * line + 16);
        column->addWidget(reason);
        auto* error
            = widgets::makeLabel(&widgets::UiTexts::feeExemptionReasonRequired, theme::TextStyle::bodySmall, box);
        error->setObjectName(u"exemption_reason_error"_s);
        error->setWordWrap(true);
        widgets::setTone(error, widgets::Tone::error);
        error->hide();
        column->addWidget(error);
        QObject::connect(reason, &QPlainTextEdit::textChanged, box, [&why, reason, error, &sheet] {
            why = reason->toPlainText();
            // Once shown, the prompt follows every change of the field.
            if (sheet.property("asked").toBool())
                error->setVisible(why.trimmed().isEmpty());
        });
        sheet.setProperty("reasonError", QVariant::fromValue(static_cast<QObject*>(error)));
        return box;
    };
    auto actions = [&why](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text, &sheet);
        cancel->setObjectName(u"exemption_cancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* submit
            = widgets::makeButton(&widgets::UiTexts::feeExemptionGrant, widgets::ButtonVariant::filled, &sheet);
        submit->setObjectName(u"exemption_submit"_s);
        QObject::connect(submit, &QPushButton::clicked, &sheet, [&sheet, &why] {
            if (!why.trimmed().isEmpty()) {
                sheet.finish(kGrant);
                return;
            }
            sheet.setProperty("asked", true);
            if (auto* error = qobject_cast<QWidget*>(sheet.property("reasonError").value<QObject*>()))
                error->show();
        });
        return {cancel, submit};
    };
    auto closing = widgets::showAppSheet(context, title, content, actions);
    const std::optional<QVariant> closed = co_await std::move(closing);
    const QString choice = closed ? closed->toString() : QString();
    if (choice.startsWith(kRestorePrefix)) {
        const QString reason = why.trimmed().isEmpty() ? QString::fromUtf16(kRestoredBySchool) : why.trimmed();
        auto revoking = repository.revoke(choice.mid(kRestorePrefix.size()), reason, actingPersonId);
        co_await std::move(revoking);
        co_return true;
    }
    if (choice != kGrant)
        co_return false;
    auto granting = repository.grant(*year.yearId, actingPersonId, why, schoolId, studentId, termId);
    co_await std::move(granting);
    co_return true;
}

} // namespace quillora::finance
