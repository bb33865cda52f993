#pragma once

// The one formatter of setup and uninstall: "%s" takes the next argument as
// text, "%d" as a decimal number, "%%" is one "%". A missing argument, or one
// of the other kind, gives ""; every other "%" stays as it is. The result is
// as long as it needs to be.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class FormatArgument {
public:
    FormatArgument(const char* text) : isText_(true), text_(text ? text : "") {}
    FormatArgument(const std::string& text) : isText_(true), text_(text) {}
    template <std::integral Number>
    FormatArgument(Number number) : number_(static_cast<std::int64_t>(number))
    {
    }

    bool IsText() const { return isText_; }
    const std::string& Text() const { return text_; }
    std::int64_t Number() const { return number_; }

private:
    bool isText_ = false;
    std::string text_;
    std::int64_t number_ = 0;
};

std::string FormatText(std::string_view format, std::span<const FormatArgument> arguments);

template <class... Arguments>
std::string Format(std::string_view format, const Arguments&... arguments)
{
    const std::array<FormatArgument, sizeof...(Arguments)> list{FormatArgument(arguments)...};
    return FormatText(format, list);
}
