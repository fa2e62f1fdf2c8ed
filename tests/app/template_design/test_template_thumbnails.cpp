// Template pictures: the sample card printed with a template and rasterised, one picture per body and language
// for the whole run, and an empty answer for a body that cannot be drawn.
#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "features/template_design/presentation/list/template_list_providers.h"
#include "quillora_domain/report_template/builtin_templates.h"

#include <QImage>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::template_design;
using domain::templates::BuiltinTemplates;

namespace {

// Draws real pictures from a key made of a template body and a language. Some tests call
// renderTemplatePicture directly and wait for its result with runTask. The last one goes through
// templateThumbnailProvider inside a ProviderScope, where results reach the watchers while the
// event loop runs. The built-in body gives equal keys on repeated calls with the same language,
// which the sharing of pictures relies on.
ThumbnailKey standardKey(l10n::DocumentLanguage language = l10n::DocumentLanguage::en)
{
    return {QString::fromUtf8(BuiltinTemplates::byId(u"builtin:standard"_s).toJsonText()), language};
}

} // namespace

class TestTemplateThumbnails : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the other slots, so the assets folder is set before anything is
    // printed.
    void initTestCase() { print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void aTemplateIsDrawnAtTheResolution_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("tile") << thumbnailDpi << QSize(397, 561);
        QTest::newRow("large") << largePreviewDpi << QSize(909, 1286);
    }
    void aTemplateIsDrawnAtTheResolution()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, size);
        const std::optional<QByteArray> png = async::runTask(renderTemplatePicture(standardKey(), dpi));
        // A failed QVERIFY leaves the function, so the dereference below is reached only with a
        // picture.
        QVERIFY(png && png->startsWith("\x89PNG"));
        const QImage picture = QImage::fromData(*png, "PNG");
        // One pixel of tolerance per side allows for rounding when the page size is turned into
        // pixels.
        QVERIFY(qAbs(picture.width() - size.width()) <= 1 && qAbs(picture.height() - size.height()) <= 1);
        // A drawn card, not a blank page.
        QSet<QRgb> colours;
        // Every seventh pixel each way is enough: a tile of 397 by 561 gives 57 by 81, or 4617
        // samples. A blank page would yield a single colour.
        for (int y = 0; y < picture.height(); y += 7)
            for (int x = 0; x < picture.width(); x += 7)
                colours.insert(picture.pixel(x, y));
        QVERIFY(colours.size() > 4);
    }

    void aBodyThatCannotBeDrawnGivesNothing_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not JSON") << u"{not json"_s;
        // Valid JSON, but not an object, so parsing alone does not reject it.
        QTest::newRow("an array") << u"[1, 2]"_s;
    }
    void aBodyThatCannotBeDrawnGivesNothing()
    {
        QFETCH(QString, json);
        // The answer is an empty optional, not an exception, which would fail the test.
        QVERIFY(!async::runTask(renderTemplatePicture({json, l10n::DocumentLanguage::en}, thumbnailDpi)));
    }

    void eachKeyIsDrawnOncePerRun()
    {
        state::ProviderScope scope;
        // Each watch is tied to the life of a QObject. These are declared after the scope and so
        // are destroyed before it.
        QObject first;
        QObject second;
        int loadingSeen = 0;
        // The outer optional tells whether the provider has answered, the inner one whether a
        // picture could be drawn.
        std::optional<std::optional<QByteArray>> firstPicture;
        state::watch(scope, &first, templateThumbnailProvider(standardKey()),
            [&](const state::AsyncValue<std::optional<QByteArray>>& image) {
                if (image.isLoading())
                    ++loadingSeen;
                else if (image.hasValue())
                    firstPicture = image.value();
            });
        QTRY_VERIFY_WITH_TIMEOUT(firstPicture.has_value(), 20000);
        QVERIFY(*firstPicture);
        // Another watcher of the same key, after the first left: the kept picture at once, not drawn again.
        std::optional<state::AsyncValue<std::optional<QByteArray>>> seen;
        {
            QObject gone;
            state::watch(
                scope, &gone, templateThumbnailProvider(standardKey()), [&](const auto& image) { seen = image; });
        }
        // Lets events that were already posted run before the next watch starts.
        QCoreApplication::processEvents();
        state::watch(
            scope, &second, templateThumbnailProvider(standardKey()), [&](const auto& image) { seen = image; });
        // Checked without waiting: the value must be there as soon as watch returns.
        QVERIFY(seen && !seen->isLoading() && seen->hasValue());
        QCOMPARE(seen->value(), *firstPicture);
        // Counted by the first watcher: one loading state before the picture, and no further one
        // while the others joined.
        QCOMPARE(loadingSeen, 1);
        // Another language is another key: a picture of its own.
        std::optional<state::AsyncValue<std::optional<QByteArray>>> french;
        state::watch(scope, &second, templateThumbnailProvider(standardKey(l10n::DocumentLanguage::fr)),
            [&](const auto& image) { french = image; });
        // Loading at first shows that the English picture is not handed out for the French key.
        QVERIFY(french && french->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(french->hasValue(), 20000);
        // The bytes must differ, so the language has to change the printed card itself.
        QVERIFY(french->value() && french->value() != *firstPicture);
    }
};

// Unlike a guiless main, this starts a GUI application when Qt GUI or Widgets is in the build, as
// Qt's font classes require.
QTEST_MAIN(TestTemplateThumbnails)
#include "test_template_thumbnails.moc"
