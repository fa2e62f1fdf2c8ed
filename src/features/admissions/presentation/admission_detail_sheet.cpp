/*
 * Shows one application in a sheet and runs the actions started from it. showAdmissionDetail moves
 * its inputs into one shared constant object; the content, the buttons and the coroutines behind
 * them hold that same object, so it lives as long as its last user. The print actions ask for a
 * document language and do not finish the sheet, while Edit and Admit end it through finish, whose
 * value becomes the caller's answer. Sheet, button and screen can disappear during a wait, so the
 * coroutines hold them as QPointer and test them afterwards.
 */
#include "features/admissions/presentation/admission_detail_sheet.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/print/document_prompts.h"
#include "core/theme/icon.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/admissions/data/admissions_repository.h"
#include "features/admissions/presentation/admission_documents.h"
#include "features/admissions/presentation/admission_printing.h"
#include "features/admissions/presentation/admission_texts.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::admissions {

namespace {

// The catalogue of the language asked for among the issuable ones; none when the question was cancelled.
QCoro::Task<DocumentCatalogue> documentL10n(QWidget* context, QList<l10n::DocumentLanguage> issuable)
{
    // Calls are made before their co_await: GCC 12 mishandles temporaries inside one.
    QCoro::Task<std::optional<l10n::DocumentLanguage>> asking = print::askDocumentLanguage(context, issuable);
    const std::optional<l10n::DocumentLanguage> language = co_await std::move(asking);
    // A null catalogue stands for the cancelled question; both print coroutines test for it and
    // stop without a message.
    if (!language)
        co_return DocumentCatalogue();
    co_return DocumentCatalogue(l10n::l10nForDocument(*language));
}

// Asks for the language, then prints. The parameters are taken by value so that the coroutine
// keeps its own guard and its own share of the inputs while it is suspended.
QCoro::Task<> printLetter(QPointer<QWidget> button, std::shared_ptr<const AdmissionDetailInputs> inputs)
{
    QCoro::Task<DocumentCatalogue> choosing = documentL10n(button, inputs->issuable);
    const DocumentCatalogue catalogue = co_await std::move(choosing);
    // The button also serves as the parent of what follows, and it may have gone with its sheet
    // while the question was open.
    if (!catalogue || !button)
        co_return;
    // The producer captures the inputs and the catalogue by value, so it does not depend on this
    // coroutine's locals whenever it is called.
    const auto producer = [inputs, catalogue] {
        return admissionLetterPdf(
            inputs->application, catalogue, inputs->letterhead, inputs->printedBy, inputs->studentCode);
    };
    QCoro::Task<> printing = printAdmissionDocument(button, producer);
    co_await std::move(printing);
}

// Takes the same steps as printLetter, but needs no student code; the form can be printed for an
// application in any status.
QCoro::Task<> printForm(QPointer<QWidget> button, std::shared_ptr<const AdmissionDetailInputs> inputs)
{
    QCoro::Task<DocumentCatalogue> choosing = documentL10n(button, inputs->issuable);
    const DocumentCatalogue catalogue = co_await std::move(choosing);
    if (!catalogue || !button)
        co_return;
    const auto producer = [inputs, catalogue] {
        return admissionFormPdf(catalogue, inputs->letterhead, inputs->printedBy, inputs->application);
    };
    QCoro::Task<> printing = printAdmissionDocument(button, producer);
    co_await std::move(printing);
}

// Confirms, admits through the repository, then closes the sheet and reports on the screen
// beneath. Success and failure take the same way out and differ only in the message.
QCoro::Task<> admit(
    QPointer<widgets::AppSheet> sheet, QPointer<QWidget> context, std::shared_ptr<const AdmissionDetailInputs> inputs)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QCoro::Task<bool> asking = widgets::confirmAction(
        sheet, texts.admissionsAdmitBody(), texts.admissionsAdmitTitle(), {texts.admissionsAdmit(), false});
    const bool confirmed = co_await std::move(asking);
    // Without the sheet there is nothing left to act for, so a confirmation that outlives it
    // admits nobody.
    if (!confirmed || !sheet)
        co_return;
    QString message;
    // The failure is turned into text here, so an exception from the repository does not leave the
    // coroutine and the sheet is still finished below.
    try {
        QCoro::Task<std::optional<QString>> admitting = inputs->repository->admit(inputs->application.id);
        co_await std::move(admitting);
        message = widgets::uiTexts().admissionsAdmitted();
    } catch (...) {
        message = errors::FriendlyError::from(std::current_exception(), widgets::uiTexts()).oneLine();
    }
    // The sheet is finished on failure too. False tells showAdmissionDetail's caller that Edit was
    // not chosen.
    if (sheet)
        sheet->finish(false);
    // The message goes to the screen, not to the sheet, which has just been finished. Each is
    // tested by itself because either may be gone after the wait.
    if (context)
        widgets::showTransientMessage(context, message);
}

QWidget* makeContent(const Admission& application, widgets::AppSheet& sheet)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* content = new QWidget(&sheet);
    content->setObjectName(u"admissionDetail"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Adds one captioned row, or nothing when the value is none or empty, so the sheet has no
    // captions without a value. A value of blanks alone still gets its row, since it is not
    // trimmed here.
    const auto line
        = [content, column](const QString& name, const QString& label, const std::optional<QString>& value) {
              if (!value || value->isEmpty())
                  return;
              auto* row = new QWidget(content);
              row->setObjectName(name);
              auto* layout = new QHBoxLayout(row);
              layout->setContentsMargins(0, 0, 0, 0);
              layout->setSpacing(8);
              auto* caption = widgets::makeLabel(label, theme::TextStyle::bodySmall, row);
              caption->setObjectName(u"admissionDetailLabel"_s);
              widgets::setTone(caption, widgets::Tone::muted);
              caption->setFixedWidth(140);
              layout->addWidget(caption, 0, Qt::AlignTop);
              auto* shown = widgets::makeLabel(*value, theme::TextStyle::bodyMedium, row);
              shown->setObjectName(u"admissionDetailValue"_s);
              shown->setWordWrap(true);
              layout->addWidget(shown, 1);
              column->addWidget(row);
          };
    line(u"detailAppliedClass"_s, texts.admissionsAppliedClass(), application.appliedClassName);
    line(u"detailDateOfBirth"_s, texts.admissionsDateOfBirth(), application.dateOfBirth);
    line(u"detailGuardianName"_s, texts.admissionsGuardianName(), application.guardianName);
    line(u"detailGuardianPhone"_s, texts.admissionsGuardianPhone(), application.guardianPhone);
    line(u"detailPreviousSchool"_s, texts.admissionsPreviousSchool(), application.previousSchool);
    line(u"detailPreviousClass"_s, texts.admissionsPreviousClass(), application.previousClass);
    column->addWidget(widgets::makeDivider(content));
    line(u"detailStatus"_s, texts.admissionsSetStatus(), statusLabel(texts, application.status));
    // Both conditions are needed: the status can read accepted without a student being linked, and
    // the note is left out then. showAdmissionDetail applies the same test to the letter button.
    if (application.status == AdmissionStatus::accepted && application.studentId) {
        auto* done = widgets::makeLabel(&widgets::UiTexts::admissionsAdmitted, theme::TextStyle::bodySmall, content);
        done->setObjectName(u"detailAdmittedNote"_s);
        done->setWordWrap(true);
        widgets::setTone(done, widgets::Tone::primary);
        column->addWidget(done);
    }
    return content;
}

QPushButton* makeAction(widgets::AppSheet& sheet, const QString& name, const QString& label, const QString& icon,
    widgets::ButtonVariant variant)
{
    auto* button = widgets::makeButton(label, variant, &sheet);
    button->setObjectName(name);
    // The icon follows the variant: on a filled button it takes the colour meant for a primary
    // background, elsewhere the primary colour itself.
    button->setIcon(theme::Icon::icon(
        icon, variant == widgets::ButtonVariant::filled ? theme::ColorRole::onPrimary : theme::ColorRole::primary));
    return button;
}

} // namespace

// Waits until the sheet is finished or dismissed. The status decides the buttons: an offered
// application gets Edit, Print form and Admit; an accepted one with its student gets Print letter
// and Print form.
QCoro::Task<bool> showAdmissionDetail(QWidget* context, AdmissionDetailInputs inputs)
{
    // The click handlers and the coroutines they start may run on after this function has
    // returned, so they share ownership of the inputs instead of referring to a local.
    const auto shared = std::make_shared<const AdmissionDetailInputs>(std::move(inputs));
    const Admission& application = shared->application;
    const bool admitted = application.status == AdmissionStatus::accepted && application.studentId.has_value();
    // An accepted application's main columns no longer change, so it is not offered for editing.
    const bool editable = application.status != AdmissionStatus::accepted;
    // Guards the screen for admit, which shows its message there after the sheet has closed.
    const QPointer<QWidget> screen(context);

    auto content = [shared](widgets::AppSheet& sheet) { return makeContent(shared->application, sheet); };
    auto actions = [shared, admitted, editable, screen](widgets::AppSheet& sheet) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        QList<QWidget*> buttons;
        if (editable) {
            auto* edit
                = makeAction(sheet, u"admissionEdit"_s, texts.commonEdit(), u"edit"_s, widgets::ButtonVariant::text);
            // The sheet is both the captured reference and the context of the connection, so the
            // handler cannot run once the sheet is destroyed.
            QObject::connect(edit, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
            buttons << edit;
        }
        if (admitted) {
            auto* letter = makeAction(sheet, u"admissionPrintLetter"_s, texts.admissionsPrintLetter(), u"mail"_s,
                widgets::ButtonVariant::text);
            // The click starts the coroutine and returns at once; the raw pointer is valid at that
            // moment and becomes a QPointer as it is passed to printLetter.
            QObject::connect(letter, &QPushButton::clicked, letter,
                [letter, shared] { async::run(printLetter(letter, shared), u"admission letter"_s); });
            buttons << letter;
        }
        auto* form = makeAction(
            sheet, u"admissionPrintForm"_s, texts.admissionsPrintForm(), u"print"_s, widgets::ButtonVariant::text);
        QObject::connect(form, &QPushButton::clicked, form,
            [form, shared] { async::run(printForm(form, shared), u"admission form"_s); });
        buttons << form;
        if (isOpen(shared->application.status)) {
            auto* admitButton = makeAction(
                sheet, u"admissionAdmit"_s, texts.admissionsAdmit(), u"how_to_reg"_s, widgets::ButtonVariant::filled);
            // The guard is made when the button is built and copied into the coroutine on each
            // click, so admit can notice a sheet that closes during its waits.
            QObject::connect(admitButton, &QPushButton::clicked, &sheet,
                [sheet = QPointer<widgets::AppSheet>(&sheet), screen, shared] {
                    async::run(admit(sheet, screen, shared), u"admission"_s);
                });
            buttons << admitButton;
        }
        return buttons;
    };
    QCoro::Task<std::optional<bool>> showing
        = widgets::showAppSheet<bool>(context, application.fullName(), content, actions);
    const std::optional<bool> answer = co_await std::move(showing);
    // A dismissed sheet gives no answer, which counts as not editing.
    co_return answer.value_or(false);
}

} // namespace quillora::admissions
