// The legibility check on small fixtures of each fault it names, and the kit's own pieces in both themes.
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/snack_bar.h"
#include "kit_fixture.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::widgets;

namespace {

using Fixture = std::function<void(QWidget* window)>;

// The fixed box, set without a layout, lets a fixture make the label too small for its text. The
// name "probe" is what the expected fault text refers to. The label needs its own show() because
// the window is already on screen, and the window owns it.
QLabel* placedLabel(QWidget* window, const QString& text, const QRect& box)
{
    auto* label = new QLabel(text, window);
    label->setObjectName(u"probe"_s);
    label->setGeometry(box);
    label->show();
    return label;
}

} // namespace

Q_DECLARE_METATYPE(Fixture)

class TestKitLegibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit_test::setUpTheme(); }
    // The theme belongs to the whole application, so it is put back after every test function and
    // data row; otherwise the dark row would colour whatever runs next.
    void cleanup() { theme::applyTheme(theme::ThemeMode::light); }

    void theCheckNamesEachFault_data()
    {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<QString>("fault"); // empty: none
        QTest::newRow("readable label") << Fixture([](QWidget* w) {
            placedLabel(w, u"Saved"_s, {10, 10, 200, 30});
        }) << QString();
        // The contrast ratio of these two colours is about 1.3. The expected text stops after "1."
        // so that the decimals are not pinned down.
        QTest::newRow("dark grey on near black") << Fixture([](QWidget* w) {
            auto* label = placedLabel(w, u"Saved"_s, {10, 10, 200, 30});
            label->setStyleSheet(u"background-color: #2e3133; color: #1a1d21;"_s);
        }) << u"QLabel#probe \"Saved\": contrast 1."_s;
        // At 90 pixels wide the sentence needs several lines, while a height of 16 has room for
        // about one.
        QTest::newRow("wrapped text lower than it needs") << Fixture([](QWidget* w) {
            auto* label
                = placedLabel(w, u"A description that wraps over several lines of its card"_s, {10, 10, 90, 16});
            label->setWordWrap(true);
        }) << u"wraps to"_s;
        QTest::newRow("one line narrower than its text") << Fixture([](QWidget* w) {
            placedLabel(w, u"Numéro de l'établissement"_s, {10, 10, 60, 30});
        }) << u"needs"_s;
        // The box is wide enough, so the ellipsis here is part of the text itself, and nothing
        // tells the reader what it stands for.
        QTest::newRow("an ellipsis without a tooltip") << Fixture([](QWidget* w) {
            placedLabel(w, u"Form 1…"_s, {10, 10, 200, 30});
        }) << u"ellipsis"_s;
        QTest::newRow("an icon the font lacks") << Fixture([](QWidget* w) {
            (new IconView(u"no_such_glyph"_s, 24, theme::ColorRole::onSurface, w))->show();
        }) << u"no glyph"_s;
        // The fixture sets no tooltip by hand. An empty fault means that the check must accept the
        // shortened line just as OneLineLabel presents it.
        QTest::newRow("an elided line with its tooltip") << Fixture([](QWidget* w) {
            auto* line = new OneLineLabel(OneLineLabel::Overflow::elide, w);
            line->setObjectName(u"probe"_s);
            line->setText(u"Mathematics · Form 1 A · Period 10"_s);
            line->setGeometry(10, 10, 90, 30);
            line->show();
        }) << QString();
        // Same label, text and width as the row above; only the parent named "dropdownEntry"
        // differs. Inside such a row the cut itself is the fault.
        QTest::newRow("the same line cut inside a list row") << Fixture([](QWidget* w) {
            auto* row = new QWidget(w);
            row->setObjectName(u"dropdownEntry"_s);
            row->setGeometry(0, 0, 120, 50);
            auto* line = new OneLineLabel(OneLineLabel::Overflow::elide, row);
            line->setObjectName(u"probe"_s);
            line->setText(u"Mathematics · Form 1 A · Period 10"_s);
            line->setGeometry(10, 10, 90, 30);
            row->show();
        }) << u"cut inside a list row"_s;
        // The tile is left to lay out a title that is long for 220 pixels, and no fault is
        // expected. The stretch below takes the spare height, so the tile is not pulled taller
        // than it asks.
        QTest::newRow("a list row's long title in a narrow row") << Fixture([](QWidget* w) {
            auto* list = new QWidget(w);
            list->setGeometry(0, 0, 220, 120);
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->addWidget(new MobileListTile(
                {.title = u"Ngono Mbarga Marie-Claire Épiphanie"_s, .subtitle = u"Form 1 A · Period 10"_s}, list));
            rows->addStretch(1);
            list->show();
        }) << QString();
        // Black text on white reads well, so only the border can fail: #f0f0f0 against white has a
        // contrast of about 1.14.
        QTest::newRow("a field lost on its card") << Fixture([](QWidget* w) {
            auto* field = new QLineEdit(u"Ada"_s, w);
            field->setStyleSheet(u"background-color: #ffffff; border: 1px solid #f0f0f0; color: #000000;"_s);
            field->setGeometry(20, 20, 200, 40);
            field->show();
        }) << u"its outline is 1."_s;
        QTest::newRow("a check box lost on its card") << Fixture([](QWidget* w) {
            // Set on the window, the style sheet also reaches the check box created after it.
            // #fafafa against white is about 1.04.
            w->setStyleSheet(u"QCheckBox::indicator { border: 1px solid #fafafa; background: #ffffff; }"_s);
            auto* box = new QCheckBox(u"Elective"_s, w);
            box->setGeometry(20, 20, 200, 40);
            box->show();
        }) << u"its box is 1."_s;
    }
    void theCheckNamesEachFault()
    {
        QFETCH(Fixture, fixture);
        QFETCH(QString, fault);
        auto window = kit_test::shownWindow(320, 120);
        window->setObjectName(u"window"_s);
        fixture(window.get());
        // Layouts, style changes and repaints wait for the event loop, so the check must not look
        // before they are done.
        quillora::testing::settle();
        const QStringList faults = testing::legibilityFaults(window.get());
        if (fault.isEmpty()) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        } else {
            // Exactly one fault is allowed, so a fixture must be sound in every other respect. On
            // failure the whole list is printed.
            QVERIFY2(faults.size() == 1 && faults.first().contains(fault), qPrintable(faults.join(u'\n')));
        }
    }

    void theKitIsLegibleInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theKitIsLegibleInBothThemes()
    {
        QFETCH(bool, dark);
        // Applied before the widgets are built, so that they are created under the theme being
        // checked.
        theme::applyTheme(dark ? theme::ThemeMode::dark : theme::ThemeMode::light);
        auto window = kit_test::shownWindow(560, 320);
        window->setObjectName(u"window"_s);
        auto* column = new QVBoxLayout(window.get());
        auto* chips = new QHBoxLayout;
        for (const QString& text : {u"Current"_s, u"Weight 1.5"_s, u"Form 1 · 1C"_s, u"Elective"_s})
            chips->addWidget(new Chip({.label = text}));
        chips->addStretch();
        column->addLayout(chips);
        column->addWidget(makeButton(u"Save"_s, ButtonVariant::filled));
        column->addWidget(makeButton(u"Cancel"_s, ButtonVariant::text));
        column->addWidget(new QLineEdit(u"Ada"_s));
        column->addWidget(new QCheckBox(u"Elective"_s));
        column->addStretch();
        // Shown before the event loop settles, so the message is on screen when the window is
        // checked and its colours are judged with the rest.
        showTransientMessage(window.get(), u"The school was saved"_s);
        quillora::testing::settle();
        const QStringList faults = testing::legibilityFaults(window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(testing::legibilityReport(dark ? u"dark"_s : u"light"_s, faults)));
    }
};

QTEST_MAIN(TestKitLegibility)
#include "test_kit_legibility.moc"
