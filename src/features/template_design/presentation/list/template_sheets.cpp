/*
 * Asks the template list's short questions in sheets and hands the answers to the coroutines
 * awaiting them. A question builds its content and buttons through callbacks, shows the sheet and
 * suspends until it closes; the confirming button finishes it with yes, Cancel dismisses it, and
 * isYes() turns the outcome into a decision. The large preview has no buttons and follows the
 * picture provider instead. Names, titles and keys are taken by value because a coroutine can
 * outlive the arguments it was called with.
 */
#include "features/template_design/presentation/list/template_sheets.h"

#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "features/template_design/presentation/list/template_list_providers.h"
#include "features/template_design/presentation/list/template_tile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

namespace {

constexpr int yes = 1;

QWidget* textContent(const QString& text)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyMedium, body);
    label->setWordWrap(true);
    label->setObjectName(u"templateSheetText"_s);
    column->addWidget(label);
    return body;
}

// A dismissed sheet has no answer and so counts as a refusal, just as a value other than yes does.
bool isYes(const std::optional<QVariant>& answer)
{
    return answer && answer->toInt() == yes;
}

} // namespace

QPushButton* sheetAction(widgets::AppSheet& sheet, const QString& text, widgets::ButtonVariant variant,
    const QString& name, std::optional<QVariant> value)
{
    auto* button = widgets::makeButton(text, variant);
    button->setObjectName(name);
    // The sheet is the connection's context, so the handler goes with it and the pointer is not
    // used after the sheet is destroyed.
    QObject::connect(button, &QPushButton::clicked, &sheet, [sheet = &sheet, value] {
        if (value)
            sheet->finish(*value);
        else
            sheet->dismiss();
    });
    return button;
}

QCoro::Task<std::optional<QString>> askTemplateName(QWidget* context, QString current)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // Shared with the field's handler because the name is read after the sheet has closed, when
    // the field may be gone. It starts as the current name, so saving without typing returns that
    // name.
    auto typed = std::make_shared<QString>(current);
    const auto content = [typed, label = texts.tbNameLabel()](widgets::AppSheet& sheet) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(widgets::makeLabel(label, theme::TextStyle::labelLarge, body));
        auto* field = new QLineEdit(*typed, body);
        field->setObjectName(u"templateNameField"_s);
        field->setAccessibleName(label);
        QObject::connect(field, &QLineEdit::textChanged, body, [typed](const QString& text) { *typed = text; });
        QObject::connect(field, &QLineEdit::returnPressed, &sheet, [sheet = &sheet] { sheet->finish(yes); });
        column->addWidget(field);
        // Focus waits for the next turn of the event loop, since the field is not yet part of a
        // sheet here. With the field as context, the call is dropped if the field is destroyed
        // first.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        return body;
    };
    const auto actions = [](widgets::AppSheet& sheet) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        return QList<QWidget*> {
            sheetAction(sheet, texts.commonCancel(), widgets::ButtonVariant::text, u"sheetCancel"_s, std::nullopt),
            sheetAction(sheet, texts.commonSave(), widgets::ButtonVariant::filled, u"sheetConfirm"_s, yes)};
    };
    auto showing = widgets::showAppSheet(context, texts.tbRename(), content, actions);
    const std::optional<QVariant> answer = co_await showing;
    // " Term card " comes back as "Term card"; a name of spaces only trims to nothing and gives
    // none even when Save was pressed.
    const QString name = typed->trimmed();
    if (!isYes(answer) || name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

QCoro::Task<bool> confirmRemoval(QWidget* context, QString name)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QString question = texts.tbRemoveQuestion(name);
    const auto content = [question](widgets::AppSheet&) { return textContent(question); };
    const auto actions = [](widgets::AppSheet& sheet) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        return QList<QWidget*> {
            sheetAction(sheet, texts.commonCancel(), widgets::ButtonVariant::text, u"sheetCancel"_s, std::nullopt),
            sheetAction(sheet, texts.tbArchive(), widgets::ButtonVariant::destructive, u"sheetConfirm"_s, yes)};
    };
    auto showing = widgets::showAppSheet(context, texts.tbArchive(), content, actions);
    const std::optional<QVariant> answer = co_await showing;
    co_return isYes(answer);
}

QCoro::Task<bool> askDraftFirst(QWidget* context, QString name)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const auto content = [text = texts.tbDraftFirst()](widgets::AppSheet&) { return textContent(text); };
    const auto actions = [](widgets::AppSheet& sheet) {
        const widgets::UiTexts& texts = widgets::uiTexts();
        return QList<QWidget*> {
            sheetAction(sheet, texts.commonCancel(), widgets::ButtonVariant::text, u"sheetCancel"_s, std::nullopt),
            sheetAction(sheet, texts.tbOpenEditor(), widgets::ButtonVariant::filled, u"sheetConfirm"_s, yes)};
    };
    auto showing = widgets::showAppSheet(context, name, content, actions);
    const std::optional<QVariant> answer = co_await showing;
    co_return isYes(answer);
}

QCoro::Task<> showLargePreview(QWidget* context, QString title, ThumbnailKey key)
{
    // Looked up from the context because the picture has no parent when it is created. It is held
    // as a plain pointer, so the scope must still exist when the sheet asks for its content.
    state::ProviderScope* scope = &state::scopeFor(context);
    const auto content = [key, scope](widgets::AppSheet&) -> QWidget* {
        auto* picture = new Thumbnail(false);
        picture->setObjectName(u"templateLargePreview"_s);
        state::watch(*scope, picture, templateLargeProvider(key),
            [picture](const state::AsyncValue<std::optional<QByteArray>>& image) {
                // The value is tested before the error, so a state holding both shows the picture.
                // A failure ends like a value without a picture, which stops the ring.
                if (image.hasValue())
                    picture->setPicture(image.value());
                else if (image.hasError())
                    picture->setPicture(std::nullopt);
                else
                    picture->setDrawing();
            });
        return picture;
    };
    auto showing = widgets::showAppSheet(context, title, content, {}, {.dismissible = true, .maxSize = 0.95});
    co_await showing;
}

} // namespace quillora::template_design
