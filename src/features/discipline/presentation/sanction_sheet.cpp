/*
 * Shows a sheet with one text field and turns its outcome into an optional text. The body builder
 * and the waiting coroutine share one heap string: every edit copies the field's text into it, so
 * the answer is read from there and not from a widget once the sheet has ended. The buttons only
 * end the sheet with true or false; whether the text counts as an answer is decided after the
 * wait.
 */
#include "features/discipline/presentation/sanction_sheet.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/discipline/presentation/discipline_texts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace quillora::discipline {

QCoro::Task<std::optional<QString>> askSanction(QWidget* context, DisciplinaryAction action)
{
    // Shared ownership, because the field's edit handler and this coroutine both hold the string
    // and either may let go first.
    const auto text = std::make_shared<QString>();
    const widgets::SheetContentBuilder content = [action, text](widgets::AppSheet&) -> QWidget* {
        auto* body = new QWidget;
        body->setObjectName(u"disciplineSanctionSheet"_s);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* about = widgets::makeLabel(
            action.category + u" · "_s + severityLabel(action.severity), theme::TextStyle::bodyMedium, body);
        about->setObjectName(u"disciplineSanctionAbout"_s);
        widgets::setTone(about, widgets::Tone::muted);
        column->addWidget(about);
        column->addWidget(
            widgets::makeLabel(&widgets::UiTexts::disciplineSanctionFieldLabel, theme::TextStyle::labelLarge, body));
        auto* field = new QPlainTextEdit(body);
        field->setObjectName(u"disciplineSanctionField"_s);
        field->setPlaceholderText(widgets::uiTexts().disciplineSanctionHint());
        const int line = field->fontMetrics().lineSpacing();
        // Between two and three text lines plus 16 pixels: a line spacing of 20 gives a height
        // from 56 to 76.
        field->setMinimumHeight(2 * line + 16);
        field->setMaximumHeight(3 * line + 16);
        QObject::connect(field, &QPlainTextEdit::textChanged, body, [field, text] { *text = field->toPlainText(); });
        column->addWidget(field);
        // Runs on a later pass of the event loop, after this builder has returned the body; with
        // the field as context the call is dropped if the field is destroyed before then.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        return body;
    };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"disciplineSanctionCancel"_s);
        // The sheet is also the connection's context, so the captured reference is not used after
        // the sheet is destroyed.
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
        auto* confirm
            = widgets::makeButton(&widgets::UiTexts::disciplineSanctionButton, widgets::ButtonVariant::filled);
        confirm->setObjectName(u"disciplineSanctionConfirm"_s);
        QObject::connect(confirm, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        return {cancel, confirm};
    };
    const QString title = sanctionLine(action.studentName);
    auto asking = widgets::showAppSheet<bool>(context, title, content, actions);
    const std::optional<bool> confirmed = co_await std::move(asking);
    // No answer at all, an answer of false and a confirmed text of mere spaces or line breaks give
    // the same result, none.
    const QString trimmed = text->trimmed();
    if (!confirmed || !*confirmed || trimmed.isEmpty())
        co_return std::nullopt;
    co_return trimmed;
}

} // namespace quillora::discipline
