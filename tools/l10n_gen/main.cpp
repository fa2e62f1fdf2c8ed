// quillora_l10n_gen --table messages.tsv --count N --header out.h --source out.cpp
//
// Checks the message table and writes the catalogue's sources. Any fault in the table fails the build with
// the line it was found on.

#include "catalogue_writer.h"
#include "message_table_reader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace quillora::l10n_gen;

namespace {

// Returns the process exit code, so main can print the message and stop in one statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

// Writes the file unless it already holds `content`, so that what includes it is not rebuilt for nothing.
bool writeFile(const QString& path, const QByteArray& content)
{
    // Opened without text mode, so the comparison is byte for byte. A missing or unreadable file
    // simply falls through to the write.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    existing.close();
    // QSaveFile writes to a temporary file and replaces the target on commit. A failed open or a
    // short write skips the commit, so the earlier file survives.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

} // namespace

// Both outputs are written last, after the options, the table and the key count have passed, so a
// fault in any of them leaves the earlier files untouched.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption tableOption(u"table"_s, u"The message table."_s, u"file"_s);
    const QCommandLineOption countOption(u"count"_s, u"The number of keys the table must hold."_s, u"n"_s);
    const QCommandLineOption headerOption(u"header"_s, u"The header to write."_s, u"file"_s);
    const QCommandLineOption sourceOption(u"source"_s, u"The source to write."_s, u"file"_s);
    parser.addOptions({tableOption, countOption, headerOption, sourceOption});
    parser.process(app);
    // The parser rejects unknown options but does not treat a known one as required, so absence is
    // checked here.
    for (const QCommandLineOption& option : {tableOption, countOption, headerOption, sourceOption}) {
        if (!parser.isSet(option))
            return fail(u"missing --"_s + option.names().first());
    }

    const QString tablePath = parser.value(tableOption);
    bool countOk = false;
    const int expectedCount = parser.value(countOption).toInt(&countOk);
    if (!countOk || expectedCount <= 0)
        return fail(u"--count must be a positive number"_s);

    QFile table(tablePath);
    if (!table.open(QIODevice::ReadOnly))
        return fail(u"%1: %2"_s.arg(tablePath, table.errorString()));

    std::vector<MessageRow> rows;
    try {
        rows = readMessageTable(table.readAll());
    } catch (const TableError& error) {
        const QString where = error.line() > 0 ? u"%1:%2"_s.arg(tablePath).arg(error.line()) : tablePath;
        return fail(u"%1: error: %2"_s.arg(where, QString::fromUtf8(error.what())));
    }
    // Header lines are not in the rows, so a table of 13 lines matches a count of 12.
    if (qsizetype(rows.size()) != expectedCount) {
        return fail(u"%1: error: the table holds %2 keys, the catalogue has %3"_s.arg(tablePath)
                        .arg(rows.size())
                        .arg(expectedCount));
    }

    // A failed header write stops before the source is attempted.
    if (!writeFile(parser.value(headerOption), writeMessagesHeader(rows))
        || !writeFile(parser.value(sourceOption), writeMessageTableSource(rows)))
        return fail(u"cannot write the catalogue sources"_s);
    return 0;
}
