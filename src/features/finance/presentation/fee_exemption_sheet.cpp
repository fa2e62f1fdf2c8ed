/*
 * Lifts the fee hold on one pupil's results for a period, or undoes an earlier lift, by way of a
 * sheet. The coroutine reads the current year, the active exemptions and the fee gate before it
 * shows the form, then waits for the sheet to close. The buttons write nothing themselves: they
 * close the sheet with a short string, which the coroutine decodes to call grant or revoke on the
 * repository. The reason and the term live in the coroutine and are shared by reference with the
 * lambdas that build the sheet. The gate read at opening serves both the refusal at submit and the
 * closing sentence, so neither sees payments or exemptions recorded meanwhile.
 */
#include "features/finance/presentation/fee_exemption_sheet.h"

#include "core/state/ref.h"
#include "core/theme/icon.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/picker_field.h"
#include "features/finance/data/student_fee_gate_query.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::finance {

// Keyed by student id: each id gets its own stream from the repository, wrapped as an AsyncValue
// for whoever watches it.
const state::Family<state::AsyncValue<QList<ExemptionRow>>, QString> studentExemptionsProvider
    = state::family<QString>([](state::Ref& ref, const QString& studentId) {
          return ref.stream(FeeExemptionRepository().watchStudent(studentId));
      });

namespace {

// What the sheet closed with: lifting a hold, or restoring the exemption of that id.
const QString kGrant = u"grant"_s;
// The id follows the prefix directly: for the id "x7" the sheet closes with "restore:x7", and
// cutting off the prefix's 8 characters gives "x7" back. The grant word does not start with this
// prefix, so the two results cannot be confused.
const QString kRestorePrefix = u"restore:"_s;

// One exemption in force: its period over its reason, with a button that ends the sheet asking for
// that exemption to be restored.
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
    // An exemption without a term name is shown as covering the whole year.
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
    // The id is copied into the lambda, so the click does not depend on the row's data still being
    // there. With the sheet as context object, the connection ends with the sheet and the captured
    // reference is not used after it.
    QObject::connect(
        restore, &QPushButton::clicked, &sheet, [&sheet, id = exemption.id] { sheet.finish(kRestorePrefix + id); });
    line->addWidget(restore, 0, Qt::AlignVCenter);
    return row;
}

// A period that holds a pupil's results, as a sentence names it in the interface language of now: the whole year,
// a term by its name, or an earlier year (which this sheet cannot lift).
QString holdPeriodWords(const FeeExemption& period, const QString& yearId, const QHash<QString, QString>& termNames)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The year is compared before the term: a term of another year would otherwise be named as if
    // it could be chosen here.
    if (period.academicYearId != yearId)
        return texts.feeHeldForEarlierYear();
    if (!period.termId)
        return texts.feeHeldForWholeYear();
    // A term missing from the names is shown by its id, so the sentence never has a gap.
    return termNames.value(*period.termId, *period.termId);
}

// The periods in the order given, separated by commas, each worded as above; an empty list gives
// an empty string.
QString holdPeriodList(const QList<FeeExemption>& periods, const QString& yearId, const QHash<QString, QString>& terms)
{
    QStringList words;
    for (const FeeExemption& period : periods)
        words.append(holdPeriodWords(period, yearId, terms));
    return words.join(u", "_s);
}

// Why lifting `chosen` is refused: the pupil is held and that period frees none of it. None when it frees some, or
// when nothing holds the pupil.
std::optional<QString> holdRefusal(
    const StudentFeeGate& gate, const FeeExemption& chosen, const QString& yearId, const QDateTime& now)
{
    // The test compares how much blocks the results before and after adding the chosen period to
    // the gate. With 3 blocking, a choice that leaves 2 is accepted even though the pupil stays
    // held, while one that leaves 3 is refused.
    const qsizetype held = gate.blocking(now).size();
    if (held == 0 || gate.with(chosen).blocking(now).size() < held)
        return std::nullopt;
    // Only held periods of the current year are named as alternatives, since the picker offers no
    // others.
    QList<FeeExemption> liftable;
    for (const FeeExemption& period : gate.heldPeriods(now)) {
        if (period.academicYearId == yearId)
            liftable.append(period);
    }
    const widgets::UiTexts& texts = widgets::uiTexts();
    // With no held period in the current year, no other choice in the picker would help, so the
    // message says that instead of naming periods.
    if (liftable.isEmpty())
        return texts.feeHeldForEarlierYearOnly();
    return texts.feeHoldNotHeldFor(
        holdPeriodList(liftable, yearId, gate.termNames), holdPeriodWords(chosen, yearId, gate.termNames));
}

// What still holds the results once `chosen` is lifted, said in a sentence; empty when nothing does.
QString holdStillHeld(const StudentFeeGate& gate, const FeeExemption& chosen, const QString& yearId)
{
    // The grant is added to the gate in memory rather than read back, so the answer needs no
    // second query.
    const QList<FeeExemption> left = gate.with(chosen).heldPeriods(QDateTime::currentDateTime());
    if (left.isEmpty())
        return {};
    return widgets::uiTexts().feeHoldStillHeld(
        holdPeriodWords(chosen, yearId, gate.termNames), holdPeriodList(left, yearId, gate.termNames));
}

// The pupil's fee gate as the sheet opens; the empty gate (nothing held, so no period is refused) when it cannot
// be read.
QCoro::Task<StudentFeeGate> holdGateOf(QString schoolId, QString studentId)
{
    // The await has to stay inside the try: an error raised while the read is under way surfaces
    // at the await, not at the call that starts it. Exceptions not derived from std::exception
    // still reach the caller.
    try {
        auto reading = readStudentFeeGate(std::move(schoolId), std::move(studentId));
        co_return co_await std::move(reading);
    } catch (const std::exception&) {
        co_return StudentFeeGate();
    }
}

} // namespace

QCoro::Task<FeeHoldOutcome> showFeeExemptionSheet(
    QWidget* context, std::optional<QString> actingPersonId, QString schoolId, QString studentId, QString studentName)
{
    // The widget can be destroyed while the coroutine is suspended. The pointer then turns null,
    // and it is tested before the widget is used as the parent of a sheet.
    QPointer<QWidget> guard(context);
    const FeeExemptionRepository repository;
    auto readingYear = repository.currentYearAndTerms(schoolId);
    const CurrentYearAndTerms year = co_await std::move(readingYear);
    if (!guard)
        co_return FeeHoldOutcome {};
    const QString title = widgets::uiTexts().feeHoldTitle(studentName);
    // Without a current year there is nothing to attach an exemption to, so a sheet with only a
    // notice is shown, and the outcome stays "nothing" once it closes.
    if (!year.yearId) {
        auto notice = widgets::showAppSheet(context, title, [](widgets::AppSheet& sheet) -> QWidget* {
            auto* text
                = widgets::makeLabel(&widgets::UiTexts::feeExemptionNoYear, theme::TextStyle::bodyMedium, &sheet);
            text->setObjectName(u"exemptionNoYear"_s);
            text->setWordWrap(true);
            return text;
        });
        co_await std::move(notice);
        co_return FeeHoldOutcome {};
    }
    const QString yearId = *year.yearId;
    QList<ExemptionRow> active;
    // Failing to read the exemptions costs only the restore rows; the sheet still opens and a hold
    // can still be lifted.
    try {
        auto readingActive = repository.activeExemptions(studentId);
        active = co_await std::move(readingActive);
    } catch (const std::exception&) {
        active.clear();
    }
    auto readingGate = holdGateOf(schoolId, studentId);
    const StudentFeeGate gate = co_await std::move(readingGate);
    if (!guard)
        co_return FeeHoldOutcome {};

    // Both variables are written from inside the sheet and read after it has closed. They belong
    // to the coroutine, so they outlast the fields that fill them.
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
        // The first option, with an empty value, is the whole year and is preselected; the terms
        // follow in the order the repository gave them. A year of 3 terms therefore offers 4
        // choices.
        QList<widgets::PickerOption<QString>> periods {{QString(), widgets::uiTexts().feeExemptionWholeYear(), {}, {}}};
        for (const TermChoice& term : year.terms)
            periods.append({term.id, term.name, {}, {}});
        // Why the period chosen lifts nothing, under the picker; gone once another period is chosen.
        auto* periodError = widgets::makeLabel(QString(), theme::TextStyle::bodySmall, box);
        periodError->setObjectName(u"exemption_period_error"_s);
        periodError->setWordWrap(true);
        widgets::setTone(periodError, widgets::Tone::error);
        periodError->hide();
        auto* period = new widgets::PickerField<QString>(
            &widgets::UiTexts::feeExemptionPeriod,
            [&termId, periodError](const QString& value) {
                // The empty value becomes "no term", which the refusal check and the grant both
                // take as the whole year.
                termId = value.isEmpty() ? std::nullopt : std::optional(value);
                periodError->hide();
            },
            periods, QString(), {}, box);
        period->setObjectName(u"exemption_period"_s);
        column->addWidget(period);
        column->addWidget(periodError);
        column->addWidget(widgets::makeLabel(&widgets::UiTexts::feeExemptionReason, theme::TextStyle::labelLarge, box));
        auto* reason = new QPlainTextEdit(box);
        reason->setObjectName(u"exemption_reason"_s);
        widgets::bindPlaceholder(reason, &widgets::UiTexts::feeExemptionReasonHint);
        // The field is sized in lines of its own font, from 2 to 4 plus 16 pixels: with a line
        // spacing of 20 it stays between 56 and 96 pixels high.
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
        // Copies the text out at each change, because the field no longer exists when the reason
        // is stored.
        QObject::connect(reason, &QPlainTextEdit::textChanged, box, [&why, reason, error, &sheet] {
            why = reason->toPlainText();
            // Once shown, the prompt follows every change of the field.
            if (sheet.property("asked").toBool())
                error->setVisible(why.trimmed().isEmpty());
        });
        // The submit button is built by a separate lambda that cannot see these labels, so they
        // are handed over as properties of the sheet. They are stored as QObject pointers and cast
        // back on use; the property names must match on both sides.
        sheet.setProperty("reasonError", QVariant::fromValue(static_cast<QObject*>(error)));
        sheet.setProperty("periodError", QVariant::fromValue(static_cast<QObject*>(periodError)));
        return box;
    };
    auto actions = [&why, &termId, &gate, &yearId](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text, &sheet);
        cancel->setObjectName(u"exemption_cancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        auto* submit
            = widgets::makeButton(&widgets::UiTexts::feeExemptionGrant, widgets::ButtonVariant::filled, &sheet);
        submit->setObjectName(u"exemption_submit"_s);
        QObject::connect(submit, &QPushButton::clicked, &sheet, [&sheet, &why, &termId, &gate, &yearId] {
            // The reason is checked before the period, and a failed check leaves the sheet open
            // with its message. A reason made only of spaces counts as missing.
            if (why.trimmed().isEmpty()) {
                // From here on the text handler shows or hides the message by itself; before the
                // first refused submit, an empty field is not marked.
                sheet.setProperty("asked", true);
                if (auto* error = qobject_cast<QWidget*>(sheet.property("reasonError").value<QObject*>()))
                    error->show();
                return;
            }
            const FeeExemption chosen {yearId, termId};
            const QDateTime now = QDateTime::currentDateTime();
            if (holdRefusal(gate, chosen, yearId, now)) {
                if (auto* error = qobject_cast<QLabel*>(sheet.property("periodError").value<QObject*>())) {
                    // Said again in a new language while the sheet stays open.
                    widgets::bindText(error, std::function<QString()>([gate, chosen, yearId, now] {
                        // Everything captured is a copy, the time of the click included, so
                        // working the text out again gives the same verdict in other words.
                        return holdRefusal(gate, chosen, yearId, now).value_or(QString());
                    }));
                    error->show();
                }
                return;
            }
            sheet.finish(kGrant);
        });
        return {cancel, submit};
    };
    auto closing = widgets::showAppSheet(context, title, content, actions);
    const std::optional<QVariant> closed = co_await std::move(closing);
    // A sheet dismissed without a result gives an empty choice, which matches neither branch below
    // and ends as "nothing".
    const QString choice = closed ? closed->toString() : QString();
    if (choice.startsWith(kRestorePrefix)) {
        // On a restore, whatever was typed in the reason field becomes the reason for revoking; a
        // blank field falls back to the fixed text.
        const QString reason = why.trimmed().isEmpty() ? QString::fromUtf16(kRestoredBySchool) : why.trimmed();
        auto revoking = repository.revoke(choice.mid(kRestorePrefix.size()), reason, actingPersonId);
        co_await std::move(revoking);
        co_return FeeHoldOutcome {.kind = FeeHoldOutcome::Kind::restored};
    }
    if (choice != kGrant)
        co_return FeeHoldOutcome {};
    // Awaited before the outcome is returned, so "lifted" is reported only after the grant went
    // through; an exception from the repository goes on to the caller.
    auto granting = repository.grant(yearId, actingPersonId, why, schoolId, studentId, termId);
    co_await std::move(granting);
    co_return FeeHoldOutcome {
        .kind = FeeHoldOutcome::Kind::lifted, .stillHeld = holdStillHeld(gate, FeeExemption {yearId, termId}, yearId)};
}

} // namespace quillora::finance
