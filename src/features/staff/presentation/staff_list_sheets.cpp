/*
 * Two bottom-level flows of the staff list, each a coroutine that shows a sheet and waits until it
 * closes. One collects a new support staff entry through a validated form and returns it without
 * saving anything. The other lists removed people from a watched provider, so its rows are made
 * again when the data changes, and it restores a person directly through the repository. Sheet
 * widgets can disappear while a flow is still running, so results live in shared state and widgets
 * needed later are held through QPointer.
 */
#include "features/staff/presentation/staff_list_sheets.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/snack_bar.h"
#include "features/staff/domain/staff_registration.h"
#include "features/staff/presentation/staff_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

// A row of the removed list: a tap anywhere but on its button opens the person.
class RemovedRow : public QWidget {
public:
    RemovedRow(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The tap counts on release and only while the pointer is still inside the row, so pressing
    // and then dragging off cancels it. Clicks on the child button are handled by the button and
    // don't arrive here.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// The result is nullopt unless the user pressed the add button with a valid form. The names in a
// returned entry are trimmed and not empty.
QCoro::Task<std::optional<SupportStaffEntry>> askSupportStaff(QWidget* context)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    using Field = widgets::AdaptiveTextField;
    struct Fields {
        widgets::AdaptiveForm* form = nullptr;
        Field* name = nullptr;
        Field* title = nullptr;
        Field* salary = nullptr;
        std::optional<SupportStaffEntry> entry;
    };
    // Shared by both builders, the click handler and this coroutine. The widget pointers don't own
    // anything and are good only while the sheet exists; `entry` is a plain value and can be read
    // after the sheet has closed.
    auto fields = std::make_shared<Fields>();
    auto content = [fields](widgets::AppSheet& sheet) -> QWidget* {
        const widgets::UiTexts& texts = widgets::uiTexts();
        auto* form = new widgets::AdaptiveForm(&sheet);
        form->setObjectName(u"supportStaffForm"_s);
        auto* body = new QWidget(form);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // The label is read once, when the form is built, but the validator looks up its error
        // text at each run, so an error appears in the language current at that moment.
        fields->name = new Field({.label = texts.staffFullNameLabel(),
                                     .validator =
                                         [](const QString& text) {
                                             return staffFullNameValid(text) ? QString()
                                                                             : widgets::uiTexts().staffFullNameError();
                                         },
                                     .keyboard = Field::KeyboardType::name},
            body);
        fields->name->setObjectName(u"supportStaffName"_s);
        // Blanks alone don't count as a job title: "   " trims to an empty text and gives the
        // error.
        fields->title = new Field({.label = texts.staffJobTitleLabel(),
                                      .helpText = texts.staffSupportJobTitleHint(),
                                      .validator =
                                          [](const QString& text) {
                                              return text.trimmed().isEmpty() ? widgets::uiTexts().staffJobTitleError()
                                                                              : QString();
                                          },
                                      .keyboard = Field::KeyboardType::name},
            body);
        fields->title->setObjectName(u"supportStaffJobTitle"_s);
        fields->salary
            = new Field({.label = texts.staffMonthlySalaryLabel(),
                            .validator =
                                [](const QString& text) {
                                    return staffSalaryValid(text) ? QString() : widgets::uiTexts().staffAmountError();
                                },
                            .keyboard = Field::KeyboardType::number},
                body);
        fields->salary->setObjectName(u"supportStaffSalary"_s);
        column->addWidget(fields->name);
        column->addWidget(fields->title);
        column->addWidget(fields->salary);
        form->setContent(body);
        fields->form = form;
        fields->name->lineEdit()->setFocus();
        return form;
    };
    auto actions = [fields](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text, &sheet);
        cancel->setObjectName(u"supportStaffCancel"_s);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [sheet = &sheet] { sheet->dismiss(); });
        auto* add = widgets::makeButton(&widgets::UiTexts::commonAdd, widgets::ButtonVariant::filled, &sheet);
        add->setObjectName(u"supportStaffAdd"_s);
        // A failed validation returns early and leaves the sheet open with the typed text. The
        // entry must be stored before finish(), because the waiting coroutine reads it once the
        // sheet closes. A title typed as " Cook " is stored as "Cook".
        QObject::connect(add, &QPushButton::clicked, &sheet, [sheet = &sheet, fields] {
            if (!fields->form || !fields->form->validate())
                return;
            // The sheet's widgets go with it: what was typed is kept here.
            fields->entry = SupportStaffEntry {
                fields->name->text().trimmed(), fields->title->text().trimmed(), staffSalary(fields->salary->text())};
            sheet->finish(true);
        });
        return {cancel, add};
    };
    const std::optional<QVariant> closed
        = co_await widgets::showAppSheet(context, texts.staffAddSupportTitle(), content, actions);
    // Only the add button fills `entry`, so cancelling ends here with nullopt.
    if (!closed || !fields->entry || fields->entry->fullName.isEmpty() || fields->entry->jobTitle.isEmpty())
        co_return std::nullopt;
    co_return fields->entry;
}

// `count` serves the title alone; the rows come from the provider for `schoolId`. `open` may be
// empty, and then a tap on a row just closes the sheet.
QCoro::Task<> showRemovedStaffSheet(
    QWidget* context, QString schoolId, int count, std::function<void(const RemovedPerson&)> open)
{
    auto content = [schoolId, open](widgets::AppSheet& sheet) -> QWidget* {
        auto* body = new QWidget(&sheet);
        body->setObjectName(u"removedStaffList"_s);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* hint = widgets::makeLabel(&widgets::UiTexts::staffRemovedListHint, theme::TextStyle::bodyMedium, body);
        hint->setObjectName(u"removedStaffHint"_s);
        hint->setWordWrap(true);
        widgets::setTone(hint, widgets::Tone::muted);
        column->addWidget(hint);
        auto* rows = new QWidget(body);
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(4);
        column->addWidget(rows);
        // Row callbacks reach the sheet through this guarded pointer, which turns null if the
        // sheet is destroyed first.
        const QPointer<widgets::AppSheet> held(&sheet);
        // Each notification rebuilds the whole list instead of patching single rows, so a restored
        // person's row goes when the provider delivers a list without them.
        state::watch(body, removedStaffProvider(schoolId),
            [rows, rowsLayout, schoolId, open, held](const state::AsyncValue<QList<RemovedPerson>>& removed) {
                // takeAt() only detaches the layout item; the widget is still a child of `rows`.
                // It is hidden at once so that old and new rows don't overlap, and deleted later
                // because the rebuild may have been set off from one of that row's own handlers.
                // Deleting the item doesn't delete the widget.
                while (QLayoutItem* item = rowsLayout->takeAt(0)) {
                    if (QWidget* widget = item->widget()) {
                        widget->hide();
                        widget->deleteLater();
                    }
                    delete item;
                }
                // While there is no value, or there is an error, the list stays empty under the
                // hint, since the old rows are already gone.
                if (!removed.hasValue() || removed.hasError())
                    return;
                for (const RemovedPerson& person : removed.value()) {
                    // The sheet is dismissed before the person is opened. `person` is captured by
                    // copy, as the list it comes from is only borrowed for this call.
                    auto* row = new RemovedRow(
                        [open, person, held] {
                            if (held)
                                held->dismiss();
                            if (open)
                                open(person);
                        },
                        rows);
                    row->setObjectName(u"removedStaffRow"_s);
                    auto* line = new QHBoxLayout(row);
                    line->setContentsMargins(4, 4, 4, 4);
                    line->setSpacing(12);
                    line->addWidget(
                        new widgets::IconView(u"person_off"_s, 22, theme::ColorRole::onSurfaceVariant, row));
                    auto* name = widgets::makeLabel(person.name, theme::TextStyle::bodyLarge, row);
                    name->setObjectName(u"removedStaffName"_s);
                    line->addWidget(name, 1);
                    auto* restore
                        = widgets::makeButton(&widgets::UiTexts::staffRestore, widgets::ButtonVariant::outlined, row);
                    restore->setObjectName(u"removedStaffRestore"_s);
                    // Points to the container and not to the row: a rebuild during the restore
                    // deletes the row, while the container remains as long as the sheet's content
                    // does.
                    const QPointer<QWidget> context(rows);
                    QObject::connect(restore, &QPushButton::clicked, row, [context, schoolId, person] {
                        // The lambda captures nothing and takes its data as parameters, because
                        // parameters are copied into the coroutine frame. Captures would live in
                        // the temporary lambda object, which is gone once this statement ends.
                        async::run(
                            [](QPointer<QWidget> context, QString schoolId, RemovedPerson person) -> QCoro::Task<> {
                                const auto repository = state::scopeFor(context.data()).read(staffRepositoryProvider);
                                co_await repository->restoreStaff(person.personId, schoolId);
                                // The sheet may have been closed during the wait; the restore has
                                // still been done, but the message is skipped. If restoreStaff
                                // throws, this point isn't reached and no success message appears.
                                if (context)
                                    widgets::showTransientMessage(
                                        context, widgets::uiTexts().staffBackOnStaff(person.name));
                            }(context, schoolId, person),
                            u"restore staff"_s);
                    });
                    line->addWidget(restore);
                    rowsLayout->addWidget(row);
                    // A child created under a parent that is already visible starts hidden, which
                    // is the case for rows rebuilt while the sheet is open.
                    row->show();
                }
            });
        return body;
    };
    // The title text is composed once, so its number stays the same when people are restored while
    // the sheet is open.
    auto showing = widgets::showAppSheet(context, widgets::uiTexts().staffRemovedButton(count), content);
    co_await showing;
}

} // namespace quillora::staff
