/*
 * Builds a table of options and uses that one table both to read argv and to write the help. The
 * registration calls append a row holding a name, the help words and either a flag pointer or a
 * setter; the built-in setters write through a reference to the caller's variable, so those
 * variables must outlive the parsing. Parse finds the row for an argument, hands the value to its
 * setter and turns a non-empty reply into a one-line error. Values are stored as they are read, so
 * an error or a help request leaves the options before it already applied.
 */
#include "framework/core/cli/CommandLine.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace orn::cli {
namespace {

constexpr std::size_t kWidth = 100;
// Width of the option column; help text starts after this many characters and its continuation
// lines are indented by as many.
constexpr std::size_t kHelpColumn = 26;

// A limit as a user would write it: the shortest text that reads back as the same value of its type.
template <typename T> std::string Shown(T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the end of the text comes from r.ptr. For a float
    // limit of 0.1 this gives "0.1", not the longer digits of its double value.
    return std::string(buf, r.ptr);
}

// Words of `text` wrapped to the help's width, each line indented by `indent` but the first, which continues
// a line already `used` wide.
std::string Wrap(std::string_view text, std::size_t indent, std::size_t used) {
    std::string out;
    std::size_t col = used;
    bool first = true;
    while (!text.empty()) {
        const std::size_t sp = text.find(' ');
        const std::string_view word = text.substr(0, sp);
        text = sp == std::string_view::npos ? std::string_view() : text.substr(sp + 1);
        // A run of spaces yields empty words, which are dropped, so the output has single spaces
        // between words.
        if (word.empty()) continue;
        // The 1 is the joining space: at column 95 a four-letter word ends exactly at 100 and
        // stays, a five-letter one moves down. The first word is never moved, and a word wider
        // than the line is left whole.
        if (!first && col + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            col = indent;
        } else if (!first) {
            out += ' ';
            ++col;
        }
        out += word;
        col += word.size();
        first = false;
    }
    return out;
}

// The decimal grammar of a number option, which run.sh's check follows too: an optional sign, digits with
// at most one point and at least one digit, an optional exponent.
bool IsDecimal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    // Advances i over a run of digits and returns its length, so the caller can tell "no digits"
    // from "some".
    auto run = [&] {
        std::size_t n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++n;
        }
        return n;
    };
    digits += run();
    if (i < s.size() && s[i] == '.') {
        ++i;
        digits += run();
    }
    // The digits on both sides of the point are counted together, so "5." and ".5" pass while "."
    // and "-" do not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (run() == 0) return false;
    }
    // Whatever the grammar did not consume refuses the text: "1.2.3" stops at the second point,
    // with i at 3 of 5.
    return i == s.size();
}

// Read in the stored type itself: a double read then narrowed would round twice and could pass a value
// the float cannot hold. ERANGE is no refusal here: an underflow is the rounded value, an overflow is
// +-infinity, which the limits then refuse.
template <typename T> T ReadDecimal(const std::string& s) {
    if constexpr (std::is_same_v<T, float>) {
        return std::strtof(s.c_str(), nullptr);
    } else {
        return std::strtod(s.c_str(), nullptr);
    }
}

// Shared by both Number overloads. The returned setter keeps a reference to `out` but copies of
// the limits.
template <typename T> CommandLine::Setter NumberSetter(T& out, T min, T max, bool minOpen) {
    return [&out, min, max, minOpen](std::string_view v) {
        // The grammar check comes first because strtod and strtof would also take "inf", "nan",
        // hexadecimal or a numeric prefix; with "nan" ruled out, the comparisons below can be
        // relied on.
        if (!IsDecimal(v)) return CommandLine::Quoted(v) + " is not a number";
        const T d = ReadDecimal<T>(std::string(v));
        if (d > max) return CommandLine::Quoted(v) + " is above the limit of " + Shown(max);
        // Tested before the plain minimum so that an open limit gets one wording: with min 0, both
        // "0" and "-1" are "not above 0".
        if (minOpen && d <= min) return CommandLine::Quoted(v) + " is not above " + Shown(min);
        if (d < min) return CommandLine::Quoted(v) + " is below the minimum of " + Shown(min);
        // Reached after every check has passed, so a refused value leaves the variable as it was.
        out = d;
        return std::string();
    };
}

} // namespace

std::string CommandLine::Quoted(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        // As unsigned, bytes from 0x80 up do not compare as below 0x20, so UTF-8 text passes
        // through unescaped.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

CommandLine::CommandLine(std::string program, std::string synopsis)
    : program_(std::move(program)), synopsis_(std::move(synopsis)) {}

CommandLine& CommandLine::Add(Option o) {
    // Find returns the first match, so a second row of the same name could never be reached; the
    // throw reports the mistake at registration.
    if (Find(o.name) != nullptr) throw std::logic_error("option listed twice: " + o.name);
    options_.push_back(std::move(o));
    return *this;
}

const CommandLine::Option* CommandLine::Find(std::string_view name) const {
    for (const Option& o : options_)
        if (o.name == name) return &o;
    return nullptr;
}

CommandLine& CommandLine::Flag(std::string name, std::string help, bool& out) {
    // The non-null pointer is what marks a flag for Parse; its setter stays empty and must not be
    // called.
    return Add({std::move(name), "", std::move(help), nullptr, &out});
}

CommandLine& CommandLine::Text(std::string name, std::string value, std::string help, std::string& out) {
    return Custom(std::move(name), std::move(value), std::move(help), [&out](std::string_view v) {
        if (v.empty()) return std::string("needs a non-empty value");
        out = v;
        return std::string();
    });
}

CommandLine& CommandLine::Number(std::string name, std::string value, std::string help, double& out,
                                 double min, double max, bool minOpen) {
    return Custom(std::move(name), std::move(value), std::move(help), NumberSetter(out, min, max, minOpen));
}

CommandLine& CommandLine::Number(std::string name, std::string value, std::string help, float& out, float min,
                                 float max, bool minOpen) {
    return Custom(std::move(name), std::move(value), std::move(help), NumberSetter(out, min, max, minOpen));
}

CommandLine& CommandLine::Whole(std::string name, std::string value, std::string help, long& out, long min,
                                long max) {
    return Custom(std::move(name), std::move(value), std::move(help), [&out, min, max](std::string_view v) {
        const bool sign = !v.empty() && (v[0] == '+' || v[0] == '-');
        // Refuses an empty text and a lone sign, then anything but digits after the optional sign,
        // so strtol sees no spaces or trailing characters.
        if (v.size() == (sign ? 1u : 0u) ||
            v.find_first_not_of("0123456789", sign ? 1 : 0) != std::string_view::npos)
            return Quoted(v) + " is not a whole number";
        // strtol saturates on overflow, and the saturated value is past any limit but LONG_MAX's own.
        errno = 0;
        // strtol needs a terminated string, which a string_view does not promise, hence the copy.
        // It leaves errno alone on success, which is why errno is cleared first.
        const long n = std::strtol(std::string(v).c_str(), nullptr, 10);
        const bool over = errno == ERANGE;
        // The ERANGE test matters when max is LONG_MAX: with a 64-bit long, "9223372036854775808"
        // is read as 9223372036854775807, which is not greater than max.
        if (n > max || (over && n > 0)) return Quoted(v) + " is above the limit of " + std::to_string(max);
        if (n < min || (over && n < 0)) return Quoted(v) + " is below the minimum of " + std::to_string(min);
        out = n;
        return std::string();
    });
}

CommandLine& CommandLine::Choice(std::string name, std::string value, std::string help, std::string& out,
                                 std::vector<std::string> allowed) {
    // The list is joined into the help before `allowed` is moved into the setter below.
    help += " (one of " + Join(allowed) + ")";
    return Custom(std::move(name), std::move(value), std::move(help),
                  [&out, allowed = std::move(allowed)](std::string_view v) {
                      for (const std::string& a : allowed)
                          if (a == v) {
                              out = a;
                              return std::string();
                          }
                      return NotOneOf(v, allowed);
                  });
}

CommandLine& CommandLine::Custom(std::string name, std::string value, std::string help, Setter set) {
    return Add({std::move(name), std::move(value), std::move(help), std::move(set), nullptr});
}

CommandLine& CommandLine::Notes(std::string text) {
    notes_.push_back(std::move(text));
    return *this;
}

std::string CommandLine::Join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items)
        out += (out.empty() ? "" : ", ") + i;
    return out;
}

std::string CommandLine::NotOneOf(std::string_view value, const std::vector<std::string>& allowed) {
    return Quoted(value) + " is not one of " + Join(allowed);
}

std::string CommandLine::Error(std::string_view option, std::string_view why) const {
    return program_ + ": " + std::string(option) + ": " + std::string(why) + " (" + program_ +
           " --help lists the options)";
}

CommandLine::Result CommandLine::Parse(int argc, const char* const* argv) const {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return {Result::Kind::Help, {}};
        std::string_view name = arg;
        std::string_view inlineValue;
        bool hasInline = false;
        // Splits at the first '=', so "--map=a=b" gives the name "--map" and the value "a=b".
        // Arguments without the leading "--" are looked up whole.
        if (const std::size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
            hasInline = true;
        }
        const Option* o = Find(name);
        if (o == nullptr) {
            return {Result::Kind::Error,
                    program_ + ": " + Quoted(arg) + " is not an option (" + program_ + " --help lists them)"};
        }
        // Must come before the value is fetched, or a flag would swallow the argument after it.
        if (o->flag != nullptr) {
            if (hasInline) return {Result::Kind::Error, Error(o->name, "takes no value")};
            *o->flag = true;
            continue;
        }
        std::string_view value;
        // Tests hasInline, not the text, so "--name=" passes an empty value instead of taking the
        // next argument.
        if (hasInline) {
            value = inlineValue;
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like, so "--offset -3" works, and
            // "--help" in this place is a value, not a help request.
            value = argv[++i];
        } else {
            return {Result::Kind::Error, Error(o->name, "needs a value (" + o->value + ")")};
        }
        if (std::string why = o->set(value); !why.empty()) return {Result::Kind::Error, Error(o->name, why)};
    }
    return {};
}

std::string CommandLine::Help() const {
    std::string out = "usage: " + program_ + " " + synopsis_ + "\noptions:\n";
    for (const Option& o : options_) {
        std::string head = "  " + o.name + (o.value.empty() ? "" : " " + o.value);
        // Keeps at least two spaces before the help text: a head of 24 characters shares the line,
        // one of 25 gets its own. It also keeps the subtraction below from wrapping around.
        if (head.size() + 1 >= kHelpColumn) {
            out += head + "\n" + std::string(kHelpColumn, ' ');
        } else {
            out += head + std::string(kHelpColumn - head.size(), ' ');
        }
        out += Wrap(o.help, kHelpColumn, kHelpColumn) + "\n";
    }
    // 12 is the length of "  --help, -h"; change both together. Parse handles these names itself,
    // so they have no row in the table.
    out += "  --help, -h" + std::string(kHelpColumn - 12, ' ') + "this text\n";
    for (const std::string& n : notes_) {
        // A note keeps its own lines; each is wrapped at the help's width with its leading spaces.
        std::string_view rest = n;
        // An empty line inside a note is kept as a blank line, while a newline at the very end
        // adds none.
        while (!rest.empty()) {
            const std::size_t nl = rest.find('\n');
            const std::string_view line = rest.substr(0, nl);
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
            const std::size_t lead = line.find_first_not_of(' ');
            const std::size_t indent = lead == std::string_view::npos ? 0 : lead;
            // A "name: text" line hangs its continuation under the text.
            const std::size_t colon = line.find(": ");
            // The hang is a column of the whole line, leading spaces included: in "  hills: text"
            // the colon is at 7, so continuations start at 9. The bound of 30 keeps a colon late
            // in a sentence from pushing them far right.
            const std::size_t hang = colon != std::string_view::npos && colon < 30 ? colon + 2 : indent;
            // The leading spaces are cut off and written again here because Wrap would drop them;
            // `indent` is passed as the width already used.
            out += std::string(indent, ' ') + Wrap(line.substr(indent), hang, indent) + "\n";
        }
    }
    return out;
}

} // namespace orn::cli
