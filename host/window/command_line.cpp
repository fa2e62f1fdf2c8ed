/*
 * Turns the program's arguments into UTF-8 strings, leaving out the program name. An argument that
 * cannot be converted becomes an empty string, so the ones after it keep their positions.
 */
#include "command_line.h"

#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <shellapi.h>
#include <windows.h>
#endif

namespace quillora::host {

bool isValidUtf8(std::string_view text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result, and storing it in a QString is what runs the decoder;
    // without this variable hasError would have nothing to report.
    const QString decoded = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    return !decoder.hasError();
}

std::vector<std::string> commandLineArguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] ? std::string_view(argv[i]) : std::string_view();
        arguments.emplace_back(isValidUtf8(argument) ? std::string(argument) : std::string());
    }
    return arguments;
}

#ifdef Q_OS_WIN
namespace {

std::string utf8FromUtf16(const wchar_t* argument)
{
    if (!argument)
        return {};
    constexpr int maxUnits = 32767;
    const int length = static_cast<int>(wcsnlen(argument, maxUnits));
    // The first call only measures: "é" is one UTF-16 unit and gives 2 bytes. An unpaired
    // surrogate makes it return 0, because of WC_ERR_INVALID_CHARS.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, length, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::string text(static_cast<size_t>(size), '\0');
    const int written
        = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argument, length, text.data(), size, nullptr, nullptr);
    return written == 0 ? std::string() : text;
}

} // namespace
#endif

std::vector<std::string> processArguments(int argc, const char* const* argv)
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(split[i]));
    // One block holds the array and its strings, so it is freed once, after all have been copied.
    LocalFree(split);
    return arguments;
#else
    return commandLineArguments(argc, argv);
#endif
}

} // namespace quillora::host
