/*
 * Exercises the form widgets through key, mouse and wheel events: what Return does in a field
 * inside and outside a form, the validation and input limits of a single field, the busy state of
 * the sticky actions and the wheel guard for drop-downs. ThreeFieldForm supplies the form cases
 * with a shown form and a submission counter. What settles on a later pass of the event loop is
 * polled with the QTRY macros, and what must hold at once is compared directly.
 */
#include "core/widgets/adaptive_form.h"
#include "core/widgets/sticky_form_actions.h"
#include "core/widgets/wheel_guard.h"
#include "kit_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace quillora::widgets;
using Action = AdaptiveTextField::Action;

namespace {

// A shown form of three fields that counts its submissions.
struct ThreeFieldForm {
    // Declared before form, whose initialiser takes it as the parent. The window then deletes the
    // form, so this struct frees none of its raw pointers itself.
    std::unique_ptr<QWidget> window = kit_test::shownWindow(500, 600);
    AdaptiveForm* form = new AdaptiveForm(window.get());
    QList<AdaptiveTextField*> fields;
    int submitted = 0;

    ThreeFieldForm()
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (const QString& label : {u"Name"_s, u"E-mail"_s, u"Phone"_s}) {
            fields.append(new AdaptiveTextField({label}, content));
            column->addWidget(fields.last());
        }
        form->setContent(content);
        // The callback holds this, so the fixture has to stay where it was built; a moved copy
        // would not see its counter rise.
        form->setOnSubmit([this] { ++submitted; });
        form->resize(400, 400);
        form->show();
    }

    // Reads the fields anew on each call, so a QTRY comparison notices an action that changes
    // while it waits.
    QList<Action> actions() const
    {
        QList<Action> all;
        for (const AdaptiveTextField* field : fields)
            all.append(field->action());
        return all;
    }
};

} // namespace

class TestKitForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit_test::setUpTheme(); }

    void enterMovesOnAndSubmitsFromTheLastField()
    {
        ThreeFieldForm f;
        QTRY_COMPARE(f.actions(), (QList<Action> {Action::next, Action::next, Action::done}));
        QCOMPARE(f.form->fields(), f.fields);

        f.fields[0]->lineEdit()->setFocus();
        QTest::keyClick(f.fields[0]->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(f.fields[1]->lineEdit()->hasFocus());
        QCOMPARE(f.submitted, 0);

        f.fields[2]->lineEdit()->setFocus();
        QTRY_VERIFY(f.fields[2]->lineEdit()->hasFocus());
        QTest::keyClick(f.fields[2]->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.submitted, 1);
        QVERIFY(!f.fields[2]->lineEdit()->hasFocus());
    }

    void removingTheLastFieldMakesTheOneBeforeIt()
    {
        ThreeFieldForm f;
        QTRY_COMPARE(f.actions().last(), Action::done);
        // takeLast drops the pointer from the list before the field dies, so later reads of
        // f.fields do not reach a deleted widget.
        delete f.fields.takeLast();
        QCOMPARE(f.fields[1]->action(), Action::next); // until the next pass of the event loop
        QTRY_COMPARE(f.fields[1]->action(), Action::done);
        QTest::keyClick(f.fields[1]->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.submitted, 1);
    }

    void fieldOutsideAFormStaysPlain()
    {
        auto window = kit_test::shownWindow(400, 300);
        auto* field = new AdaptiveTextField({u"Name"_s}, window.get());
        // A second focusable field gives Return somewhere to go, so the focus staying put tells
        // something.
        auto* other = new QLineEdit(window.get());
        other->move(0, 120);
        field->show();
        field->lineEdit()->setFocus();
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QCOMPARE(field->action(), Action::none);
        QVERIFY(field->lineEdit()->hasFocus());
    }

    void validatorSpeaksOnceTheUserHasTyped()
    {
        auto window = kit_test::shownWindow(400, 300);
        auto* field = new AdaptiveTextField(
            {u"Name"_s, {}, [](const QString& text) { return text.isEmpty() ? u"Required"_s : QString(); }},
            window.get());
        field->show();
        // The empty text would already fail the validator, yet no error may show before the user
        // has typed.
        QCOMPARE(field->errorText(), QString());
        // Typing a letter and deleting it leaves the text as empty as it was at the start, but now
        // the field has been edited and the error must appear.
        QTest::keyClicks(field->lineEdit(), u"a"_s);
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(field->errorText(), u"Required"_s);
        QTest::keyClicks(field->lineEdit(), u"Ada"_s);
        QCOMPARE(field->errorText(), QString());
    }

    void phoneFieldTakesOnlyDialableCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("international") << u"+237 699-12 34"_s << u"+237 699-12 34"_s;
        QTest::newRow("letters refused") << u"69abc9"_s << u"699"_s;
        // Only the plus at the front survives: "+23", "7 6" and "99" join to "+237 699".
        QTest::newRow("plus only first") << u"+23+7 6+99"_s << u"+237 699"_s;
        // The space takes the first place, so the plus after it is refused.
        QTest::newRow("plus after a space") << u" +237"_s << u" 237"_s;
    }

    void phoneFieldTakesOnlyDialableCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        AdaptiveTextField field({u"Phone"_s, {}, {}, AdaptiveTextField::KeyboardType::phone});
        field.show();
        QTest::keyClicks(field.lineEdit(), typed);
        QCOMPARE(field.text(), kept);
    }

    void tapOnTheFormBackgroundTakesTheFocusAway()
    {
        ThreeFieldForm f;
        f.fields[0]->lineEdit()->setFocus();
        QTRY_VERIFY(f.fields[0]->lineEdit()->hasFocus());
        // The click is sent to the form itself, two pixels inside its bottom right corner: (398,
        // 398) at 400 by 400.
        QTest::mouseClick(f.form, Qt::LeftButton, {}, QPoint(f.form->width() - 2, f.form->height() - 2));
        QVERIFY(!f.fields[0]->lineEdit()->hasFocus());
    }

    void busyStickyActionsIgnorePresses()
    {
        int pressed = 0;
        StickyFormActions actions(
            u"Save"_s, [&pressed] { ++pressed; }, u"save"_s);
        actions.show();
        QTest::mouseClick(actions.button(), Qt::LeftButton);
        QCOMPARE(pressed, 1);
        actions.setBusy(true);
        QVERIFY(!actions.button()->isEnabled());
        // A click on the disabled button must not reach the callback; the next one shows that
        // leaving the busy state brings the button back.
        QTest::mouseClick(actions.button(), Qt::LeftButton);
        QCOMPARE(pressed, 1);
        actions.setBusy(false);
        QTest::mouseClick(actions.button(), Qt::LeftButton);
        QCOMPARE(pressed, 2);
    }

    // The wheel turned over a drop-down that has not the focus leaves its value alone and is refused, so that it
    // goes on to the page holding it (a real wheel event travels up to the scroll area); once the drop-down has
    // the focus, the wheel changes it.
    void aDropDownTakesTheWheelOnlyWithTheFocus()
    {
        guardWheelWithoutFocus();
        auto window = kit_test::shownWindow(400, 300);
        auto* column = new QVBoxLayout(window.get());
        auto* sex = new QComboBox;
        sex->addItems({u"-"_s, u"Male"_s, u"Female"_s});
        column->addWidget(sex);
        column->addWidget(new QLineEdit);
        QTRY_VERIFY(sex->isVisible());
        // A QComboBox starts out with Qt::WheelFocus, under which the wheel itself would give it
        // the focus. The guard has to have changed that by now.
        QCOMPARE(sex->focusPolicy(), Qt::StrongFocus);
        // Turns the wheel one notch downwards, 120 units of angle delta, and tells whether the
        // drop-down accepted it. sendEvent returns only after delivery, so the event can live on
        // the stack and be asked afterwards.
        const auto turn = [sex] {
            const QPointF at = sex->rect().center();
            QWheelEvent wheel(at, sex->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(sex, &wheel);
            return wheel.isAccepted();
        };
        QVERIFY(!turn());
        QCOMPARE(sex->currentIndex(), 0);
        QVERIFY(!sex->hasFocus());
        sex->setFocus();
        QTRY_VERIFY(sex->hasFocus());
        QVERIFY(turn());
        // One notch down moves from the first entry to the next, 0 to 1.
        QCOMPARE(sex->currentIndex(), 1);
    }
};

QTEST_MAIN(TestKitForms)
#include "test_kit_forms.moc"
