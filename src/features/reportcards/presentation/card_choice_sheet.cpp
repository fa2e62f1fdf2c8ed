/*
 * Builds the sheet that asks which report cards to print or save and turns the result into an
 * optional answer. One shared state object links the two halves: the radio buttons and text fields
 * write to it while the sheet is open, and the waiting coroutine reads it once the sheet has
 * closed with a yes. The button ids double as CardChoice values, which ties the order of the
 * options to the enum.
 */
#include "features/reportcards/presentation/card_choice_sheet.h"

#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// Held by the coroutine and by the widgets' handlers through a shared pointer, so it stays valid
// for whichever of them ends last. Both texts are kept side by side: going from codes to numbers
// and back loses neither.
struct ChoiceState {
    CardChoice choice = CardChoice::wholeClass;
    QString codes;
    QString numbers;
};

} // namespace

QCoro::Task<std::optional<CardChoiceAnswer>> askWhichCards(QWidget* context, int printable, int ticked)
{
    auto state = std::make_shared<ChoiceState>();
    // With 3 pupils ticked the sheet opens on the ticked option; with 0 it opens on the whole
    // class, as the ticked option is then disabled.
    state->choice = ticked > 0 ? CardChoice::ticked : CardChoice::wholeClass;
    const widgets::UiTexts& texts = widgets::uiTexts();
    const widgets::SheetContentBuilder content = [state, printable, ticked](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* body = new QWidget(&sheet);
        body->setObjectName(u"cardChoice"_s);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* group = new QButtonGroup(body);
        // The position in this list is the option's number and is cast to and from CardChoice, so
        // a moved or added label needs the same change in the enum.
        const QStringList labels {texts.reportCardsPrintAll(printable), texts.reportCardsPrintTicked(ticked),
            texts.reportCardsPrintCodes(), texts.reportCardsPrintNumbers()};
        for (int i = 0; i < labels.size(); ++i) {
            auto* option = new QRadioButton(labels[i], body);
            option->setObjectName(u"print-mode-"_s + QString::number(i));
            option->setChecked(int(state->choice) == i);
            option->setEnabled(i != int(CardChoice::ticked) || ticked > 0);
            group->addButton(option, i);
            column->addWidget(option);
        }
        auto* codes = new widgets::AdaptiveTextField({.label = texts.reportCardsPrintCodesLabel()}, body);
        codes->setObjectName(u"print-codes"_s);
        codes->lineEdit()->setPlaceholderText(u"STU-0012, STU-0040"_s);
        auto* numbers = new widgets::AdaptiveTextField({.label = texts.reportCardsPrintNumbersLabel()}, body);
        numbers->setObjectName(u"print-numbers"_s);
        numbers->lineEdit()->setPlaceholderText(u"1-5, 8"_s);
        // The field of the mode stands under the options, in room kept for it, so the sheet keeps its size.
        auto* fields = new QWidget(body);
        auto* stack = new QStackedLayout(fields);
        // Index 0 is an empty page for the two modes without a text; codes sit at 1 and numbers at
        // 2, as showFields expects.
        stack->addWidget(new QWidget(fields));
        stack->addWidget(codes);
        stack->addWidget(numbers);
        column->addWidget(fields);
        const auto showFields = [state, stack] {
            stack->setCurrentIndex(state->choice == CardChoice::byCode ? 1
                    : state->choice == CardChoice::byNumber            ? 2
                                                                       : 0);
        };
        // Needed once by hand: idClicked comes from clicks, not from the setChecked calls above.
        showFields();
        QObject::connect(group, &QButtonGroup::idClicked, body, [state, showFields](int id) {
            state->choice = CardChoice(id);
            showFields();
        });
        QObject::connect(
            codes->lineEdit(), &QLineEdit::textChanged, body, [state](const QString& text) { state->codes = text; });
        QObject::connect(numbers->lineEdit(), &QLineEdit::textChanged, body,
            [state](const QString& text) { state->numbers = text; });
        return body;
    };
    const widgets::SheetActionsBuilder actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text);
        cancel->setObjectName(u"print-cancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
        auto* go = widgets::makeButton(&widgets::UiTexts::reportCardsPrintGo, widgets::ButtonVariant::filled);
        go->setObjectName(u"print-go"_s);
        QObject::connect(go, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        return {cancel, go};
    };
    auto showing = widgets::showAppSheet<bool>(context, texts.reportCardsPrintWhich(), content, actions);
    const std::optional<bool> go = co_await showing;
    if (!go || !*go)
        co_return std::nullopt;
    // Only the field of the chosen mode counts: with codes typed first and then "1-5, 8" under
    // numbers, the answer is byNumber with "1-5, 8", unparsed.
    co_return CardChoiceAnswer {state->choice,
        state->choice == CardChoice::byCode         ? state->codes
            : state->choice == CardChoice::byNumber ? state->numbers
                                                    : QString()};
}

} // namespace quillora::reportcards
