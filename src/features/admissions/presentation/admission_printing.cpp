/*
 * Runs the printing of an admission document and reports a failure to the user, and looks up
 * student codes for a list of applications. Both are coroutines that may still be running after
 * the call that starts them returns, so they hold their data by value and the screen through a
 * guarded pointer.
 */
#include "features/admissions/presentation/admission_printing.h"

#include "core/errors/friendly_error.h"
#include "core/print/print_service.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "features/admissions/data/admission_records.h"
#include "features/admissions/domain/admission.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace quillora::admissions {

QCoro::Task<> printAdmissionDocument(QWidget* context, std::function<QCoro::Task<QByteArray>()> producer)
{
    const QPointer<QWidget> screen(context);
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> printing = print::layoutPdf(std::move(producer), print::defaultPrintJobName);
        co_await std::move(printing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The bool from layoutPdf is dropped, so only an exception leads to a message.
    if (failure && screen) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        widgets::showTransientMessage(
            screen, texts.printPrepareFailed(errors::FriendlyError::from(failure, texts).oneLine()));
    }
}

QCoro::Task<QHash<QString, QString>> readStudentCodes(QList<Admission> applications)
{
    QHash<QString, QString> codes;
    for (const Admission& application : applications) {
        if (!application.studentId)
            continue;
        // The codes are read one after another, and an exception from one read ends the whole
        // lookup without a result.
        QCoro::Task<std::optional<QString>> reading = readStudentCode(*application.studentId);
        const std::optional<QString> code = co_await std::move(reading);
        if (code)
            codes.insert(*application.studentId, *code);
    }
    co_return codes;
}

} // namespace quillora::admissions
