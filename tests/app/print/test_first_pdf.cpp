// The first document a process builds, before anything else has touched fonts: it embeds the print fonts
// (Inter and Liberation Mono), not the system's fallback. A process of its own, as in the real program.
#include "../widgets/kit_fixture.h"

#include "core/print/pdf_theme.h"
#include "core/print/table_print.h"
#include "support/pdf_text.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;

class TestFirstPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void firstDocumentEmbedsThePrintFonts()
    {
        print::PrintableTable table;
        table.headers = {u"Name"_s, u"Class"_s};
        table.rows = {{u"Ada Fon"_s, u"Form 1"_s}, {u"Bea Ngo"_s, u"Form 2"_s}};
        print::TablePdfRequest request;
        request.table = table;
        request.title = u"List"_s;
        auto state = kit_test::start(print::buildTablePdf(std::move(request)));
        QVERIFY(QTest::qWaitFor([&state] { return state->done; }, 30000));
        const QString fonts = testing::poppler(u"pdffonts"_s, state->value.value_or(QByteArray()));
        for (const QString& face : {u"Inter-Regular"_s, u"Inter-Bold"_s, u"LiberationMono"_s}) {
            QVERIFY2(fonts.contains(QRegularExpression(face + u"\\S*\\s+CID TrueType\\s+Identity-H\\s+yes"_s)),
                qPrintable(face + u" missing from:\n"_s + fonts));
        }
        QVERIFY2(!fonts.contains(u"DejaVu"_s), qPrintable(fonts));
    }
};

QTEST_MAIN(TestFirstPdf)
#include "test_first_pdf.moc"
