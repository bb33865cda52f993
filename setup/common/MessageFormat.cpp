/*
 * Copies the format from left to right and puts the arguments in by position; inserted text is not
 * scanned again, so a "%s" inside an argument stays as it is.
 */
#include "setup/common/MessageFormat.h"

std::string FormatText(std::string_view format, std::span<const FormatArgument> arguments)
{
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A "%" at the very end gets '\0' here and is copied like any other character.
        const char conversion = i + 1 < format.size() ? format[i + 1] : '\0';
        if (c != '%' || (conversion != 's' && conversion != 'd' && conversion != '%')) {
            out += c;
            continue;
        }
        ++i;
        if (conversion == '%') {
            out += '%';
            continue;
        }
        if (next >= arguments.size())
            continue;
        // An argument of the wrong kind is used up too: "%d %s" over "a" and "b" gives " b".
        const FormatArgument& argument = arguments[next++];
        if (conversion == 's' && argument.IsText())
            out += argument.Text();
        else if (conversion == 'd' && !argument.IsText())
            out += std::to_string(argument.Number());
    }
    return out;
}
