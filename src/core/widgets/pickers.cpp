/*
 * Turns a user's choice from a list of rows into a value a coroutine can await. Each entry point
 * puts up its surface, suspends until an answer arrives as an optional QVariant, and converts that
 * into a row index or a list of keys. The page and the drop-down menu report through a shared
 * Outcome, while the short list gets its answer from the app sheet's own task. An empty answer
 * means nothing was chosen and passes on as nullopt.
 */
#include "core/widgets/pickers.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/picker_page.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;
using quillora::theme::TextStyle;

namespace quillora::widgets::detail {
namespace {

// The pointer is taken by value, so the coroutine frame holds its own share and the outcome
// outlives the suspension even when the widget that completes it is already gone.
QCoro::Task<std::optional<QVariant>> awaitOutcome(std::shared_ptr<Outcome> outcome)
{
    OutcomeAwaiter closed {outcome};
    std::optional<QVariant> value = co_await closed;
    co_return value;
}

// A row of the sheet: the option's icon, its label over its subtitle, and a tick when it is the current one.
QWidget* sheetRow(const PickerRow& row, int index, AppSheet& sheet)
{
    // The tap handler keeps a reference to the sheet, so a row must not outlive it. The int given
    // to finish is what pickOneRow reads back as the row index.
    MobileListTile::Fields fields {
        row.label, row.subtitle, nullptr, nullptr, [&sheet, index] { sheet.finish(index); }, row.current};
    if (!row.icon.isEmpty())
        fields.leading = new IconView(row.icon, 24, ColorRole::onSurfaceVariant);
    // A row that is not current gets an empty widget of the same 24 by 24 size, which keeps the
    // space left for the label equal from row to row.
    fields.trailing = row.current ? new IconView(u"check"_s, 24, ColorRole::primary) : new QWidget;
    fields.trailing->setFixedSize(24, 24);
    auto* tile = new MobileListTile(std::move(fields));
    tile->setProperty("pickerRow", index);
    return tile;
}

// One entry of the drop-down menu, 40 high; the current one bold in the primary colour with a tick.
class DropdownEntry final : public QWidget {
public:
    DropdownEntry(const PickerRow& row, std::function<void()> onChoose)
        : m_onChoose(std::move(onChoose))
    {
        setObjectName(u"dropdownEntry"_s);
        setFixedHeight(40);
        setMouseTracking(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 0, 12, 0);
        layout->setSpacing(8);
        if (!row.icon.isEmpty())
            layout->addWidget(new IconView(row.icon, 18, ColorRole::onSurfaceVariant, this));
        auto* label = new OneLineLabel(OneLineLabel::Overflow::elide, this);
        theme::setTextStyle(label, TextStyle::bodyLarge);
        label->setText(row.label);
        label->setObjectName(u"dropdownLabel"_s);
        // The stretch of 1 gives the label all the spare width, which pushes the tick to the right
        // edge.
        layout->addWidget(label, 1);
        if (row.current) {
            setBold(label);
            setTone(label, Tone::primary);
            layout->addWidget(new IconView(u"check"_s, 18, ColorRole::primary, this));
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the entry's rectangle chooses nothing. The base handler is not called,
        // so the event stays accepted and does not travel on to the menu.
        if (rect().contains(event->position().toPoint()))
            m_onChoose();
    }
    void enterEvent(QEnterEvent*) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        m_hover = false;
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_hover)
            return;
        QPainter painter(this);
        QColor fill = theme::themeColor(ColorRole::onSurface);
        fill.setAlphaF(0.08f);
        painter.fillRect(rect(), fill);
    }

private:
    std::function<void()> m_onChoose;
    bool m_hover = false;
};

} // namespace

QCoro::Task<std::optional<int>> pickOneRow(QWidget* context, QList<PickerRow> rows, QString title)
{
    std::optional<QVariant> answer;
    // With the limit at 8, eight rows open the sheet and nine open the page; an empty list goes to
    // the sheet too.
    if (rows.size() <= pickerSheetLimit) {
        // The builder is a named value: GCC 12 mishandles temporaries inside a co_await expression.
        const SheetContentBuilder content = [rows](AppSheet& sheet) -> QWidget* {
            auto* column = new QWidget;
            column->setObjectName(u"pickerSheetRows"_s);
            auto* layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            for (qsizetype i = 0; i < rows.size(); ++i)
                layout->addWidget(sheetRow(rows[i], int(i), sheet));
            return column;
        };
        QCoro::Task<std::optional<QVariant>> showing = showAppSheet(context, std::move(title), content);
        answer = co_await std::move(showing);
    } else {
        auto outcome = std::make_shared<Outcome>();
        // The pointer to the page is not kept: the answer comes back only through the shared
        // outcome.
        new PickerPage(context->window(), PickerPage::Mode::one, std::move(title), std::move(rows), {}, {}, outcome);
        answer = co_await awaitOutcome(outcome);
    }
    // The test is on the optional and its type, not on the number, because index 0 is a valid
    // choice.
    if (!answer || !answer->canConvert<int>())
        co_return std::nullopt;
    co_return answer->toInt();
}

QCoro::Task<std::optional<QList<int>>> pickManyRows(
    QWidget* context, QList<PickerRow> rows, QList<int> keys, QList<int> chosen, QString title)
{
    auto outcome = std::make_shared<Outcome>();
    new PickerPage(context->window(), PickerPage::Mode::many, std::move(title), std::move(rows), std::move(keys),
        std::move(chosen), outcome);
    const std::optional<QVariant> answer = co_await awaitOutcome(outcome);
    // An empty list is a confirmed empty selection and must stay distinct from nullopt. Keys pass
    // through unchanged, including the negative ones pickMany gives to selected values that no
    // option carries.
    if (!answer)
        co_return std::nullopt;
    QList<int> result;
    for (const QVariant& key : answer->toList())
        result.append(key.toInt());
    co_return result;
}

QCoro::Task<std::optional<int>> pickDropdownRow(QWidget* anchor, QList<PickerRow> rows)
{
    auto outcome = std::make_shared<Outcome>();
    auto* menu = new QMenu(anchor);
    menu->setObjectName(u"pickerDropdown"_s);
    // The menu deletes itself once closed, entries included, so nothing after the wait may touch
    // it; the answer lives in the outcome instead.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The minimum follows the anchor within bounds: an anchor 100 wide gives 180, one 250 wide
    // gives 250 and one 500 wide gives 320.
    menu->setMinimumWidth(qBound(180, anchor->width(), 320));
    menu->setMaximumWidth(360);
    menu->setMaximumHeight(360);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* action = new QWidgetAction(menu);
        const int index = int(i);
        action->setDefaultWidget(new DropdownEntry(rows[i], [menu, outcome, index] {
            // The index has to go in before close(), because hiding the menu queues a nullopt for
            // the same outcome.
            outcome->complete(index);
            menu->close();
        }));
        menu->addAction(action);
    }
    // The timer has no context object and its lambda holds its own share of the outcome, so a
    // dismissal is still reported if the menu has been deleted by then.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [outcome] {
        // A chosen entry answers before the menu hides; anything else that hides it is a dismissal.
        QTimer::singleShot(0, [outcome] { outcome->complete(std::nullopt); });
    });
    // popup() returns at once, unlike exec(), so the coroutine can suspend below. The menu opens 4
    // pixels under the anchor's lower left corner.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    const std::optional<QVariant> answer = co_await awaitOutcome(outcome);
    if (!answer || !answer->canConvert<int>())
        co_return std::nullopt;
    co_return answer->toInt();
}

} // namespace quillora::widgets::detail
