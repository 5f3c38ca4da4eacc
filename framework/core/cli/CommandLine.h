#pragma once
// One table of a program's options: it parses the command line and writes the help text, so the two never
// disagree. Every refused value is named as given (escaped) with what is allowed, in one line.
// - A number option takes a decimal number only: [+-]digits[.digits][e[+-]digits] (no hexadecimal, no
//   spaces, no "inf" or "nan"). It is read in the type it is stored in and checked there, so what passes
//   the check is what the program holds: a value that underflows is its rounded value (0 or a subnormal),
//   one that overflows is above the limit (or below the minimum).
// - A repeated option replaces the earlier one, for every option (a flag stays set); a setter given to
//   Custom must replace, not add to, what an earlier value set.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orn::cli {

class CommandLine {
public:
    // Sets the option's value from its argument; returns why the text is refused, "" when it is taken.
    using Setter = std::function<std::string(std::string_view value)>;

    CommandLine(std::string program, std::string synopsis);

    // An option without a value.
    CommandLine& Flag(std::string name, std::string help, bool& out);
    CommandLine& Text(std::string name, std::string value, std::string help, std::string& out);
    // A number from min to max (min itself refused when minOpen).
    CommandLine& Number(std::string name, std::string value, std::string help, double& out, double min,
                        double max, bool minOpen = false);
    CommandLine& Number(std::string name, std::string value, std::string help, float& out, float min,
                        float max, bool minOpen = false);
    CommandLine& Whole(std::string name, std::string value, std::string help, long& out, long min, long max);
    // One of `allowed`; the help lists them.
    CommandLine& Choice(std::string name, std::string value, std::string help, std::string& out,
                        std::vector<std::string> allowed);
    CommandLine& Custom(std::string name, std::string value, std::string help, Setter set);
    // A text block of the help after the options (a list of worlds, of scripts, notes).
    CommandLine& Notes(std::string text);

    struct Result {
        enum class Kind { Ok, Help, Error } kind = Kind::Ok;
        // Kind::Error: the one line to print, starting with the program's name.
        std::string error;
        bool Ok() const { return kind == Kind::Ok; }
    };
    Result Parse(int argc, const char* const* argv) const;
    // "usage: ..." first, then each option with its help wrapped under it, then the notes.
    std::string Help() const;
    // The usage error a check across options finds, in the same form as the parser's.
    std::string Error(std::string_view option, std::string_view why) const;

    // "a, b, c"
    static std::string Join(const std::vector<std::string>& items);
    // The refusal of `value` for a list of allowed words: "\"foo\" is not one of a, b".
    static std::string NotOneOf(std::string_view value, const std::vector<std::string>& allowed);
    // A value as a refusal names it: in double quotes, with quotes, backslashes and control bytes escaped
    // (\n, \t, \xNN), so the refusal stays one line.
    static std::string Quoted(std::string_view value);

private:
    struct Option {
        std::string name;
        std::string value; // empty for a flag
        std::string help;
        Setter set;
        bool* flag = nullptr;
    };
    CommandLine& Add(Option o);
    const Option* Find(std::string_view name) const;

    std::string program_;
    std::string synopsis_;
    std::vector<Option> options_;
    std::vector<std::string> notes_;
};

} // namespace orn::cli
