/*
 * Lets the user pick classes, grouped by level, and charge them one fee. The rows come from load
 * and the picks are kept as class ids in m_selection; render builds the whole body from both,
 * while refreshButtons only brings the existing chips and buttons into line after a pick. Setting
 * a fee runs as one coroutine: a sheet asks for amount and name, the fee is added and then
 * published, and a message tells how many were charged. After that the picks are dropped and the
 * classes are read again. The title, column and sticky bar are made once in the constructor and
 * must exist before the first render.
 */
#include "features/finance/presentation/fee_setup_page.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/adaptive/window_size_watch.h"
#include "core/async/run.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/sticky_form_actions.h"
#include "core/widgets/wrap_layout.h"
#include "features/finance/data/finance_repository.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

// The classes grouped by level name, levels in the order of their first class.
QList<QPair<QString, QList<FeeClassRow>>> byLevel(const QList<FeeClassRow>& rows)
{
    QList<QPair<QString, QList<FeeClassRow>>> groups;
    for (const FeeClassRow& row : rows) {
        // A linear search keeps the levels in the order they first appear, where a sorted map
        // would reorder them. Rows of levels B, A, B give the group B with two classes, then A
        // with one.
        auto found
            = std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.first == row.level; });
        if (found == groups.end())
            groups.append({row.level, {row}});
        else
            found->second.append(row);
    }
    return groups;
}

// A typed amount: a finite number above 0 written with a "." decimal point, else none.
std::optional<double> typedAmount(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// The message of a stored exception, which can only be reached by throwing it again. The pointer
// must not be null.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

// A class to pick: its name over what it pays in all (or "nothing set"), selected or not.
QPushButton* classChip(const FeeClassRow& row, bool selected, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* chip = new QPushButton(parent);
    chip->setObjectName(u"feeSetupClass"_s);
    // refreshButtons reads this id back to decide whether the chip is selected, so the property
    // name must stay the same in both places.
    chip->setProperty("classId", row.id);
    // A card of two lines rather than a segment: chosen, it takes the container colours its lines are read on.
    chip->setProperty("choiceCard", true);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(u"QPushButton { border-radius: 8px; min-height: 48px; padding: 4px 12px; }"_s);
    auto* lines = new QVBoxLayout(chip);
    lines->setContentsMargins(12, 4, 12, 4);
    lines->setSpacing(0);
    auto* name = widgets::makeLabel(row.name, theme::TextStyle::labelLarge, chip);
    name->setObjectName(u"feeSetupClassName"_s);
    // Mouse events pass through the label to the chip, so a press on the words counts as a press
    // on the button.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(name);
    const bool charged = row.charged > 0;
    // The total is shown as a whole number, halves rounded away from zero: 249.5 reads as 250. A
    // class that pays nothing gets the "nothing set" words in the error tone.
    auto* paid = widgets::makeLabel(
        charged ? texts.feeSetupPays(QString::number(std::llround(row.charged))) : texts.feeSetupNothingSet(),
        theme::TextStyle::bodySmall, chip);
    paid->setObjectName(u"feeSetupClassCharged"_s);
    paid->setAttribute(Qt::WA_TransparentForMouseEvents);
    widgets::setTone(paid, charged ? widgets::Tone::muted : widgets::Tone::error);
    lines->addWidget(paid);
    // A push button takes its size hint from its own text and icon, which are empty here, so the
    // size of the two labels has to be set by hand. Labels measuring 90 by 40 give a minimum of 98
    // by 48.
    const QSize labels = lines->sizeHint();
    chip->setMinimumSize(labels.width() + 8, std::max(48, labels.height()));
    return chip;
}

} // namespace

FeeSetupPage::FeeSetupPage(QString schoolId, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
{
    setObjectName(u"feeSetupPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 4);
    auto* back = new QToolButton(this);
    back->setObjectName(u"feeSetupBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // The page closes by deleting itself. The deletion is deferred because the click being handled
    // comes from one of its own children.
    connect(back, &QToolButton::clicked, this, [this] { deleteLater(); });
    bar->addWidget(back);
    m_title = widgets::makeLabel({}, theme::TextStyle::titleLarge, this);
    m_title->setObjectName(u"feeSetupTitle"_s);
    m_title->setWordWrap(true);
    bar->addWidget(m_title, 1);
    outer->addLayout(bar);
    auto* page = new QWidget(this);
    outer->addWidget(page, 1);
    m_column = widgets::fillWithPageColumn(page, 1160);
    m_column->setSpacing(16);
    // The stretch stays last: render inserts the body at index 0, above it, so short content keeps
    // to the top of the page.
    m_column->addStretch(1);
    // The sticky bar's button and the one in the wide layout start the same task; render decides
    // which of them is on view.
    m_sticky = new widgets::StickyFormActions(
        {}, [this] { async::run([this] { return setFee(); }, u"fee setup"_s); }, u"payments"_s, this);
    m_sticky->button()->setObjectName(u"feeSetupSetStickyButton"_s);
    outer->addWidget(m_sticky);

    // Resizing rebuilds the body only when the window crosses between the narrow and the wide
    // layout; other size changes leave the widgets alone.
    new adaptive::WindowSizeWatch(this, [this](QSize) {
        const bool mobile = adaptive::AdaptiveScreen::isMobile(this);
        if (mobile == m_mobile && m_body)
            return;
        m_mobile = mobile;
        render();
    });
    // Draws the page once before the classes are read; load renders again when they arrive.
    render();
    async::run(
        [self = QPointer(this)]() -> QCoro::Task<> {
            if (self) {
                auto loading = self->load();
                co_await std::move(loading);
            }
        },
        u"fee setup"_s);
}

QCoro::Task<> FeeSetupPage::load()
{
    // The page can be closed while the read is under way, so the rows land in a local variable
    // first and the members are touched only if the page still exists. On a reload nothing is
    // redrawn before the new rows are in, so the old ones stay visible until then.
    QPointer<FeeSetupPage> self(this);
    auto reading = feeSetupClasses(m_schoolId);
    QList<FeeClassRow> rows = co_await std::move(reading);
    if (!self)
        co_return;
    m_rows = std::move(rows);
    m_loading = false;
    render();
}

QString FeeSetupPage::summary(const QStringList& selection) const
{
    // A single class is named by level and name, so "Year 4" and "A" give "Year 4 A". Several
    // classes, or one id no longer among the rows, are given as a count.
    if (selection.size() == 1) {
        for (const FeeClassRow& row : m_rows) {
            if (row.id == selection.front())
                return row.level + u' ' + row.name;
        }
    }
    return widgets::uiTexts().feeSetupClassCount(int(selection.size()));
}

// Chip and level captions are plain strings fixed when they are built, so a change of language
// needs a full render. The picks survive it because they are kept as ids outside the widgets.
void FeeSetupPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        render();
}

// Replaces the body with one built from the current rows, picks and layout. It can be called at
// any time after construction, and whatever must outlast a call has to be kept in members rather
// than in the body's widgets.
void FeeSetupPage::render()
{
    widgets::bindText(m_title, &widgets::UiTexts::feeSetupTitle);
    const int margin = m_mobile ? 16 : 24;
    m_column->setContentsMargins(margin, margin, margin, margin);
    if (m_body) {
        // Taken out of the page at once, deleted later: a press inside it may be what asked for the new one.
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    // The old button goes with the old body. The loading and narrow paths create no new one, so a
    // pointer kept here would have refreshButtons write to a deleted widget.
    m_setButton = nullptr;
    m_body = new QWidget(m_column->parentWidget());
    m_body->setObjectName(u"feeSetupBody"_s);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    m_column->insertWidget(0, m_body);
    if (m_loading) {
        auto* spinner = new widgets::ProgressSpinner(32, 3, theme::ColorRole::primary, m_body);
        body->addWidget(spinner, 0, Qt::AlignCenter);
        // While loading there is nothing to pick, so the sticky bar is hidden and the rest of the
        // body is left out.
        m_sticky->setVisible(false);
        return;
    }
    auto* intro = widgets::makeLabel(&widgets::UiTexts::feeSetupIntro, theme::TextStyle::bodyMedium, m_body);
    intro->setObjectName(u"feeSetupIntro"_s);
    intro->setWordWrap(true);
    widgets::setTone(intro, widgets::Tone::muted);
    body->addWidget(intro);
    if (m_rows.isEmpty()) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::feeSetupNoClasses, theme::TextStyle::bodyLarge, m_body);
        none->setObjectName(u"feeSetupNoClasses"_s);
        none->setWordWrap(true);
        body->addWidget(none);
    }
    for (const auto& [level, rows] : byLevel(m_rows))
        body->addWidget(levelBlock(level, rows, m_body));
    // The wide layout has its button at the end of the body, the narrow one in the sticky bar, so
    // only one of the two is on view.
    if (!m_mobile) {
        m_setButton = widgets::makeButton({}, widgets::ButtonVariant::filled, m_body);
        m_setButton->setObjectName(u"feeSetupSetButton"_s);
        widgets::setButtonIcon(m_setButton, u"payments"_s);
        connect(m_setButton, &QPushButton::clicked, this,
            [this] { async::run([this] { return setFee(); }, u"fee setup"_s); });
        body->addWidget(m_setButton, 0, Qt::AlignRight);
    }
    m_sticky->setVisible(m_mobile);
    // Must come last: the wide button was made without a caption, and both buttons get their text
    // and enabled state here.
    refreshButtons();
}

// One level as a card: its name, a button that selects or clears the whole level, and a chip for
// each class. It reads m_selection, so a rebuilt card shows the picks made before.
QWidget* FeeSetupPage::levelBlock(const QString& level, const QList<FeeClassRow>& rows, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* card = new QFrame(parent);
    card->setObjectName(u"feeSetupLevel"_s);
    card->setProperty("card", true);
    card->setProperty("level", level);
    QStringList ids;
    for (const FeeClassRow& row : rows)
        ids << row.id;
    // With the ids stored on the card, refreshButtons can work out the level button's caption
    // again without the rows.
    card->setProperty("classIds", ids);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* name = widgets::makeLabel(level, theme::TextStyle::titleMedium, card);
    name->setObjectName(u"feeSetupLevelName"_s);
    name->setWordWrap(true);
    header->addWidget(name, 1);
    // This test would also be true for an empty list, but byLevel starts a group only with its
    // first class, so a level has at least one.
    const bool all
        = std::all_of(rows.begin(), rows.end(), [&](const FeeClassRow& row) { return m_selection.contains(row.id); });
    auto* levelButton = widgets::makeButton(
        all ? texts.feeSetupClearLevel() : texts.feeSetupSelectLevel(), widgets::ButtonVariant::text, card);
    levelButton->setObjectName(u"feeSetupLevelToggle"_s);
    // The rows are copied into the lambda, because the list passed in belongs to a temporary in
    // render and is gone by the time of a click.
    connect(levelButton, &QPushButton::clicked, this, [this, rows] { toggleLevel(rows); });
    header->addWidget(levelButton);
    column->addLayout(header);
    auto* chips = new QWidget(card);
    auto* wrap = new widgets::WrapLayout(chips, 8, 8);
    for (const FeeClassRow& row : rows) {
        QPushButton* chip = classChip(row, m_selection.contains(row.id), chips);
        connect(chip, &QPushButton::clicked, this, [this, id = row.id] { toggle(id); });
        wrap->addWidget(chip);
    }
    column->addWidget(chips);
    return card;
}

// Removing reports whether the id was there; if not, it is added at the end. An id is therefore in
// the selection at most once.
void FeeSetupPage::toggle(const QString& classId)
{
    if (!m_selection.removeOne(classId))
        m_selection.append(classId);
    refreshButtons();
}

void FeeSetupPage::toggleLevel(const QList<FeeClassRow>& rows)
{
    // Decided once before the loop, because the loop changes the selection it is tested against.
    // In a level of 3 classes with 1 picked, the first click adds the other 2 and the next one
    // removes all 3.
    const bool all
        = std::all_of(rows.begin(), rows.end(), [&](const FeeClassRow& row) { return m_selection.contains(row.id); });
    for (const FeeClassRow& row : rows) {
        if (all)
            m_selection.removeAll(row.id);
        else if (!m_selection.contains(row.id))
            m_selection.append(row.id);
    }
    refreshButtons();
}

// Updates the widgets in place instead of rendering again, so the chip being clicked is not
// replaced while its click is handled. The widgets are found by the object names given when they
// were built.
void FeeSetupPage::refreshButtons()
{
    if (m_body) {
        for (auto* chip : m_body->findChildren<QPushButton*>(u"feeSetupClass"_s)) {
            const bool selected = m_selection.contains(chip->property("classId").toString());
            // A checkable button flips itself when clicked; setting the state from the selection
            // keeps the ids as the only source of truth, also for chips changed through their
            // level's button.
            chip->setChecked(selected);
            // On the selected chip's fill the muted and error tones are too faint: both lines take the fill's own
            // text colour.
            for (auto* line : chip->findChildren<QLabel*>()) {
                line->setStyleSheet(selected
                        ? u"color: %1;"_s.arg(theme::themeColor(theme::ColorRole::onSecondaryContainer).name())
                        : QString());
            }
        }
        const widgets::UiTexts& texts = widgets::uiTexts();
        for (auto* card : m_body->findChildren<QFrame*>(u"feeSetupLevel"_s)) {
            const QStringList ids = card->property("classIds").toStringList();
            const bool all
                = std::all_of(ids.begin(), ids.end(), [&](const QString& id) { return m_selection.contains(id); });
            // The result is used without a null check, which relies on levelBlock giving each card
            // a button of this name; rename it in both places or in neither.
            card->findChild<QPushButton*>(u"feeSetupLevelToggle"_s)
                ->setText(all ? texts.feeSetupClearLevel() : texts.feeSetupSelectLevel());
        }
    }
    // Both buttons show the number of classes picked and are disabled at 0. The sticky one exists
    // for the life of the page, the other only in the wide layout.
    const QString label = widgets::uiTexts().feeSetupButton(int(m_selection.size()));
    if (m_setButton) {
        m_setButton->setText(label);
        m_setButton->setEnabled(!m_selection.isEmpty());
    }
    m_sticky->button()->setText(label);
    m_sticky->button()->setEnabled(!m_selection.isEmpty());
}

QCoro::Task<> FeeSetupPage::setFee()
{
    if (m_selection.isEmpty())
        co_return;
    // The picks are copied before the sheet opens, so the fee goes to the classes named in its
    // title even if the selection changes while the task is waiting.
    const QStringList chosen = m_selection;
    const QString named = summary(chosen);
    QPointer<FeeSetupPage> self(this);
    // The fields' texts, kept here as they are typed (the sheet and its fields go when it closes).
    QString amountText;
    // The name starts as the default one and is put in the field, so the user may type only an
    // amount.
    QString nameText = widgets::uiTexts().feeSetupDefaultName();
    auto content = [&](widgets::AppSheet& sheet) -> QWidget* {
        auto* box = new QWidget(&sheet);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(widgets::makeLabel(&widgets::UiTexts::financeFieldAmount, theme::TextStyle::labelLarge, box));
        auto* amount = new QLineEdit(box);
        amount->setObjectName(u"feeSetupAmount"_s);
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(amount, &QLineEdit::textChanged, box, [&amountText](const QString& text) { amountText = text; });
        column->addWidget(amount);
        column->addWidget(widgets::makeLabel(&widgets::UiTexts::financeFieldName, theme::TextStyle::labelLarge, box));
        auto* name = new QLineEdit(nameText, box);
        name->setObjectName(u"feeSetupName"_s);
        widgets::bindPlaceholder(name, &widgets::UiTexts::financeFieldNameHint);
        connect(name, &QLineEdit::textChanged, box, [&nameText](const QString& text) { nameText = text; });
        column->addWidget(name);
        // The focus is asked for through the event loop, after the sheet has been put together.
        // With the field as context, the call is dropped if the field is gone by then.
        QMetaObject::invokeMethod(
            amount, [amount] { amount->setFocus(); }, Qt::QueuedConnection);
        return box;
    };
    auto actions = [](widgets::AppSheet& sheet) -> QList<QWidget*> {
        auto* cancel = widgets::makeButton(&widgets::UiTexts::commonCancel, widgets::ButtonVariant::text, &sheet);
        cancel->setObjectName(u"feeSetupCancel"_s);
        connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(false); });
        auto* save = widgets::makeButton(&widgets::UiTexts::commonSave, widgets::ButtonVariant::filled, &sheet);
        save->setObjectName(u"feeSetupSave"_s);
        connect(save, &QPushButton::clicked, &sheet, [&sheet] { sheet.finish(true); });
        return {cancel, save};
    };
    auto closing = widgets::showAppSheet(this, widgets::uiTexts().feeSetupSheetTitle(named), content, actions);
    const std::optional<QVariant> closed = co_await std::move(closing);
    // Nothing is stored unless the sheet was saved, the amount is readable and the page still
    // exists. The amount is parsed only here, so the save button closes the sheet whatever was
    // typed.
    const std::optional<double> amount = typedAmount(amountText);
    if (!closed || !closed->toBool() || !amount || !self)
        co_return;
    // A name left blank or made only of spaces falls back to the default, in the language in use
    // now.
    const QString feeName
        = nameText.trimmed().isEmpty() ? widgets::uiTexts().feeSetupDefaultName() : nameText.trimmed();
    const FinanceRepository repository;
    auto adding = repository.addFee(feeName, m_schoolId, chosen, *amount);
    const QString feeId = co_await std::move(adding);
    // Three results are told apart below: no value is reported as a missing academic year, 0 as
    // nobody in the classes, and 1 or more as the number charged.
    std::optional<int> charged;
    std::exception_ptr failure;
    try {
        auto publishing = repository.publishFee(feeId, m_schoolId);
        charged = co_await std::move(publishing);
    } catch (...) {
        // The error is kept rather than shown at once, so that the check for the page comes before
        // any message. Only publishing is covered; an error from adding the fee leaves the
        // coroutine.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Returning here keeps the selection and skips the reload, so the page stays as it was
        // before the sheet.
        widgets::showErrorMessage(this, widgets::uiTexts().feeApplyFailed(errorText(failure)));
        co_return;
    }
    if (!charged)
        widgets::showTransientMessage(this, widgets::uiTexts().feeSetupNoAcademicYear());
    else if (*charged >= 1)
        widgets::showTransientMessage(this, widgets::uiTexts().feeSetupCharged(*charged, named));
    else
        widgets::showTransientMessage(this, widgets::uiTexts().feeSetupNobodyInClasses(named));
    // Cleared before the reload, so the render at its end draws the new totals with no class
    // picked.
    m_selection.clear();
    auto reloading = load();
    co_await std::move(reloading);
}

} // namespace quillora::finance
