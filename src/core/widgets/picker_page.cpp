/*
 * Lays a chooser page over a whole window, narrows its rows by a search text and delivers the
 * answer through a shared outcome. The rows stay fixed: refilter collects the indexes of those
 * that match, and buildMore turns these into tiles batch by batch as the list scrolls. When one
 * value is wanted, a tap answers at once with the row's index; otherwise taps collect keys until
 * the add button sends them as a list. Choices are kept apart from the tiles, so they outlast a
 * search that removes their rows. Leaving without choosing answers with nullopt.
 */
#include "core/widgets/picker_page.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;
using quillora::theme::TextStyle;

namespace quillora::widgets {
namespace {
// Rows are built as the list scrolls, this many at a time.
constexpr int rowBatch = 40;
} // namespace

// The search " NOR " becomes "nor" and so finds "Norway", or a row with "Northern Europe" as its
// subtitle.
bool pickerRowMatches(const PickerRow& row, const QString& search)
{
    const QString query = search.trimmed().toLower();
    return query.isEmpty() || row.label.toLower().contains(query) || row.subtitle.toLower().contains(query);
}

PickerPage::PickerPage(QWidget* window, Mode mode, QString title, QList<PickerRow> rows, QList<int> keys,
    QList<int> chosen, std::shared_ptr<detail::Outcome> outcome)
    : QWidget(window)
    , m_mode(mode)
    , m_rows(std::move(rows))
    , m_keys(std::move(keys))
    , m_chosen(std::move(chosen))
    , m_outcome(std::move(outcome))
{
    setObjectName(u"pickerPage"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    // No layout of the window manages this page, so it watches the window's resizes to keep
    // covering it.
    window->installEventFilter(this);
    setGeometry(window->rect());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"pickerPageBar"_s);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 8, 12, 4);
    auto* closeButton = new QToolButton(bar);
    closeButton->setObjectName(u"pickerClose"_s);
    closeButton->setIcon(theme::Icon::icon(u"close"_s));
    closeButton->setIconSize({24, 24});
    widgets::bindToolTip(closeButton, &widgets::UiTexts::commonClose);
    connect(closeButton, &QToolButton::clicked, this, [this] { close(std::nullopt); });
    barRow->addWidget(closeButton);
    auto* titleLabel = makeLabel(title, TextStyle::titleLarge, bar);
    titleLabel->setObjectName(u"pickerTitle"_s);
    barRow->addWidget(titleLabel, 1);
    if (m_mode == Mode::many) {
        m_clearAll = makeButton(&widgets::UiTexts::pickerClearAll, ButtonVariant::text, bar);
        m_clearAll->setObjectName(u"pickerClearAll"_s);
        // Drops every choice, including those whose rows the current search leaves out.
        connect(m_clearAll, &QPushButton::clicked, this, [this] {
            m_chosen.clear();
            refreshChosen();
        });
        barRow->addWidget(m_clearAll);
    }
    column->addWidget(bar);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"pickerSearch"_s);
    widgets::bindPlaceholder(m_search, &widgets::UiTexts::commonSearch);
    m_search->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    auto* searchHolder = new QWidget(this);
    auto* searchRow = new QVBoxLayout(searchHolder);
    searchRow->setContentsMargins(16, 4, 16, 8);
    searchRow->addWidget(m_search);
    column->addWidget(searchHolder);
    connect(m_search, &QLineEdit::textChanged, this, &PickerPage::refilter);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"pickerList"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setObjectName(u"scrollContent"_s);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // This stretch stays the last item: it holds a short list at the top, and refilter counts on
    // it when clearing the tiles.
    m_listLayout->addStretch();
    m_scroll->setWidget(m_list);
    // Builds the next batch a little before the end is reached: with a maximum of 3000, from
    // position 2800 on.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_scroll->verticalScrollBar()->maximum() - 200)
            buildMore();
    });
    column->addWidget(m_scroll, 1);

    m_noMatches = makeLabel(&widgets::UiTexts::pickerNoMatches, TextStyle::bodyMedium, this);
    m_noMatches->setObjectName(u"pickerNoMatches"_s);
    m_noMatches->setAlignment(Qt::AlignCenter);
    setTone(m_noMatches, Tone::muted);
    column->addWidget(m_noMatches, 1);

    if (m_mode == Mode::many) {
        auto* bottom = new QWidget(this);
        auto* bottomRow = new QVBoxLayout(bottom);
        bottomRow->setContentsMargins(16, 8, 16, 16);
        m_add = makeButton(QString(), ButtonVariant::filled, bottom);
        m_add->setObjectName(u"pickerAddSelected"_s);
        connect(m_add, &QPushButton::clicked, this, [this] {
            // Keys go out in the order they were chosen, after those given at the start. An empty
            // list is still an answer, unlike the nullopt of a dismissed page.
            QVariantList keys;
            for (const int key : m_chosen)
                keys.append(key);
            close(QVariant(keys));
        });
        bottomRow->addWidget(m_add);
        column->addWidget(bottom);
    }

    // Must come after the clear and add buttons exist, because building tiles for several choices
    // also refreshes both.
    refilter();
    refreshChosen();
    raise();
    show();
    m_search->setFocus();
}

// Covers a page destroyed without close(), for example along with its window, so that the caller
// still gets an answer. After close() this is a second call to complete(), and the code relies on
// the first answer standing.
PickerPage::~PickerPage()
{
    if (m_outcome)
        m_outcome->complete(std::nullopt);
}

void PickerPage::refilter()
{
    m_visible.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (pickerRowMatches(m_rows[i], m_search->text()))
            m_visible.append(int(i));
    }
    // Stops at one item to spare the stretch. A layout item does not own its widget, so both are
    // deleted. Deleting at once suits the callers, the constructor and the search field; a call
    // from a tile's own tap would destroy that tile while it is still running.
    while (m_listLayout->count() > 1) {
        QLayoutItem* item = m_listLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    // Reset before buildMore, which uses it as the position both in m_visible and in the layout.
    m_built = 0;
    m_scroll->setVisible(!m_visible.isEmpty());
    m_noMatches->setVisible(m_visible.isEmpty());
    buildMore();
}

// With 95 matches, successive calls build up to 40, 80 and 95 tiles; after that the limit equals
// m_built and nothing is added.
void PickerPage::buildMore()
{
    const int until = qMin(int(m_visible.size()), m_built + rowBatch);
    for (; m_built < until; ++m_built) {
        const int index = m_visible[m_built];
        const PickerRow& row = m_rows[index];
        // The tap carries the index in m_rows, not the position among the matches, so it names the
        // same row under any search.
        MobileListTile::Fields fields {
            row.label, row.subtitle, nullptr, nullptr, [this, index] { tap(index); }, row.current};
        if (m_mode == Mode::one) {
            if (!row.icon.isEmpty())
                fields.leading = new IconView(row.icon, 24, ColorRole::onSurfaceVariant);
            // Rows that are not current get an empty widget of the same size, which keeps the text
            // equally wide in all rows.
            fields.trailing = row.current ? new IconView(u"check"_s, 24, ColorRole::primary) : new QWidget;
            fields.trailing->setFixedSize(24, 24);
        }
        auto* tile = new MobileListTile(std::move(fields), m_list);
        tile->setProperty("pickerRow", index);
        m_listLayout->insertWidget(m_built, tile);
    }
    // New tiles have no check box yet; this gives them one that matches the choices.
    if (m_mode == Mode::many)
        refreshChosen();
}

void PickerPage::tap(int row)
{
    if (m_mode == Mode::one) {
        close(row);
        return;
    }
    // A row without a key of its own uses its index: with keys {7, 9} row 1 gives 9, with no keys
    // it gives 1. Rows sharing a key are ticked and unticked together.
    const int key = m_keys.value(row, row);
    // removeOne tells whether the key was there, so one step either unticks the row or leads to
    // adding it.
    if (!m_chosen.removeOne(key))
        m_chosen.append(key);
    refreshChosen();
}

void PickerPage::refreshChosen()
{
    if (m_mode != Mode::many)
        return;
    m_clearAll->setVisible(!m_chosen.isEmpty());
    // Counts all choices, also those whose rows are filtered out or not built yet.
    m_add->setText(uiTexts().pickerAddSelected() + u" ("_s + QString::number(m_chosen.size()) + u')');
    for (auto* tile : m_list->findChildren<MobileListTile*>(Qt::FindDirectChildrenOnly)) {
        const int row = tile->property("pickerRow").toInt();
        const bool ticked = m_chosen.contains(m_keys.value(row, row));
        // A tile without the property is new and must get its first icon; a tile whose state has
        // not changed is left alone, so a tap does not replace the icons of the whole list.
        if (tile->property("ticked").isValid() && tile->property("ticked").toBool() == ticked)
            continue;
        tile->setProperty("ticked", ticked);
        tile->setSelected(ticked);
        tile->setLeading(ticked ? new IconView(u"check_box"_s, 24, ColorRole::primary)
                                : new IconView(u"check_box_outline_blank"_s, 24, ColorRole::onSurfaceVariant));
    }
}

// Runs inside a click or key handler of the page or one of its children, so the page is hidden now
// and deleted only once control is back in the event loop.
void PickerPage::close(std::optional<QVariant> answer)
{
    if (m_outcome)
        m_outcome->complete(std::move(answer));
    hide();
    deleteLater();
}

bool PickerPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The window still has to handle its own events, so none is held back.
    return false;
}

void PickerPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PickerPage::paintEvent(QPaintEvent*)
{
    // Paints the full area so that the window's content underneath does not show through.
    QPainter painter(this);
    painter.fillRect(rect(), theme::themeColor(ColorRole::surface));
}

} // namespace quillora::widgets
