/*
 * Reads text and page counts out of a PDF by running poppler's command line tools on a temporary
 * copy, and checks extracted text for content and order. Both page functions go through poppler()
 * and parse what it prints; the two text checks work on strings alone.
 */
#include "support/pdf_text.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace quillora::testing {

QString poppler(const QString& tool, const QByteArray& pdf, QStringList arguments)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"document.pdf"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    file.close();
    QProcess process;
    arguments << path;
    if (tool == u"pdftotext")
        arguments << u"-"_s;
    process.start(tool, arguments);
    // Also false when the tool cannot start. The empty output then becomes no pages in pdfPages
    // and 0 in pdfPageCount.
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList pdfPages(const QByteArray& pdf)
{
    QStringList pages = poppler(u"pdftotext"_s, pdf, {u"-layout"_s}).split(QChar(u'\f'));
    // pdftotext ends each page with a form feed, so "A\fB\f" splits into "A", "B" and an empty
    // piece, which is dropped.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

int pdfPageCount(const QByteArray& pdf)
{
    return poppler(u"pdfinfo"_s, pdf).section(u"Pages:"_s, 1).section(u'\n', 0, 0).trimmed().toInt();
}

bool pdfShows(const QString& text, const QString& part)
{
    static const QRegularExpression ignored(u"[-:+]|\\s+"_s);
    return QString(text).remove(ignored).contains(QString(part).remove(ignored));
}

QString firstOutOfOrder(const QString& text, const QStringList& parts)
{
    qsizetype from = 0;
    for (const QString& part : parts) {
        const qsizetype at = text.indexOf(part, from);
        if (at < 0)
            return part;
        from = at + 1;
    }
    return {};
}

} // namespace quillora::testing
