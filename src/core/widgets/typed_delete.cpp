/*
 * Guards a deletion behind typing the record's name, and words the reasons why a record cannot be
 * deleted. confirmTypedDelete() builds a sheet from two callbacks, one for the text field and one
 * for the buttons, and waits for its answer. Each edit of the field runs typedNameMatches(), which
 * alone decides whether the Delete button is enabled.
 */
#include "core/widgets/typed_delete.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/kit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::widgets {
namespace {

QString normalisedName(const QString& text)
{
    // Compiled once and reused, as this runs on each change of the typed text.
    static const QRegularExpression spaces(u"\\s+"_s);
    return text.trimmed().toLower().replace(spaces, u" "_s);
}

} // namespace

bool typedNameMatches(const QString& typed, const QString& name)
{
    const QString normalised = normalisedName(typed);
    // " year   7" matches "Year 7". Without the first test, a blank field would confirm a record
    // whose name is blank.
    return !normalised.isEmpty() && normalised == normalisedName(name);
}

// The texts are taken by value because the coroutine still needs them after it suspends, when a
// caller's own strings may be gone.
QCoro::Task<bool> confirmTypedDelete(QWidget* context, QString name, QString title, QString message)
{
    // The field and the button are made by the content and the actions; the field then enables the button.
    auto field = std::make_shared<QPointer<QLineEdit>>();
    // This has to run before the actions, which read the field pointer that it sets; both
    // callbacks share that pointer through their copies.
    const auto content = [name, message, field](AppSheet&) -> QWidget* {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        auto* text
            = makeLabel(message.isEmpty() ? uiTexts().recordCannotUndo() : message, theme::TextStyle::bodyMedium);
        text->setObjectName(u"typedDeleteMessage"_s);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* fieldColumn = new QVBoxLayout;
        fieldColumn->setSpacing(4);
        auto* label = makeLabel(uiTexts().recordTypeToConfirm(name), theme::TextStyle::bodySmall);
        label->setObjectName(u"typedDeleteLabel"_s);
        label->setWordWrap(true);
        auto* edit = new QLineEdit;
        edit->setObjectName(u"typedDeleteField"_s);
        edit->setProperty("outlinedField", true);
        edit->setAccessibleName(label->text());
        fieldColumn->addWidget(label);
        fieldColumn->addWidget(edit);
        layout->addLayout(fieldColumn);
        *field = edit;
        return column;
    };
    const auto actions = [name, field](AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = makeButton(&widgets::UiTexts::commonCancel, ButtonVariant::text);
        cancel->setObjectName(u"typedDeleteCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
        auto* remove = makeButton(&widgets::UiTexts::commonDelete, ButtonVariant::destructive);
        remove->setObjectName(u"typedDeleteConfirm"_s);
        // Starts disabled because textChanged comes only with an edit, not for the empty field at
        // the start.
        remove->setEnabled(false);
        QObject::connect(remove, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        if (QLineEdit* edit = *field) {
            // With the button as context, the connection ends when the button is destroyed, so the
            // captured pointer is not used after that.
            QObject::connect(edit, &QLineEdit::textChanged, remove,
                [remove, name](const QString& typed) { remove->setEnabled(typedNameMatches(typed, name)); });
            edit->setFocus();
        }
        return {cancel, remove};
    };
    QCoro::Task<std::optional<bool>> showing = showAppSheet<bool>(context, std::move(title), content, actions);
    const std::optional<bool> answer = co_await std::move(showing);
    // A sheet that ends without an answer counts as a refusal.
    co_return answer.value_or(false);
}

QString deleteBlockerText(const UiTexts& texts, errors::DeleteBlocker blocker)
{
    switch (blocker) {
    case errors::DeleteBlocker::studentHasRecords:
        return texts.deleteBlockedStudent();
    case errors::DeleteBlocker::hasMarks:
        return texts.deleteBlockedMarks();
    case errors::DeleteBlocker::hasLessonRegisters:
        return texts.deleteBlockedRegisters();
    case errors::DeleteBlocker::hasPupils:
        return texts.deleteBlockedPupils();
    case errors::DeleteBlocker::hasTests:
        return texts.deleteBlockedTests();
    }
    return {};
}

} // namespace quillora::widgets
