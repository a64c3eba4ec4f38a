// cutCommandLine on arbitrary bytes: the result must follow the cutting rule,
// stated here a second way, and quoting the arguments must give them back.
#include "app/ProcessArguments.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool isSeparator(unsigned char c)
{
    return c >= 0x01 && c <= 0x20;
}

[[noreturn]] void fail(const char* what, const QByteArray& line)
{
    // Long lines are cut: the input file holds them whole.
    std::fprintf(stderr, "fuzz_cutcommandline: %s\n  line: %s%s\n", what,
                 line.first(std::min<qsizetype>(line.size(), 200)).toPercentEncoding().constData(),
                 line.size() > 200 ? "..." : "");
    std::abort();
}

// The rule seen from the quotes: every double quote before NUL toggles
// "inside", wherever it stands (a pair skipped at the start of an argument
// toggles twice, a lone last one leaves the rest inside). Separators outside
// quotes cut, quotes are dropped, pieces left empty are no arguments, and the
// program name is kept even when nothing else is there.
QList<QByteArray> cutByQuoteParity(const QByteArray& line)
{
    QList<QByteArray> pieces;
    QByteArray piece;
    bool inside = false;
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) {
            break;
        }
        if (b == '"') {
            inside = !inside;
        } else if (!inside && isSeparator(b)) {
            if (!piece.isEmpty()) {
                pieces.append(piece);
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty() || pieces.isEmpty()) {
        pieces.append(piece);
    }
    return pieces;
}

// Only the text before NUL counts, and it holds nothing but separators and
// quotes: the one case where the program name may be empty.
bool onlySeparatorsAndQuotes(const QByteArray& line)
{
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) {
            return true;
        }
        if (b != '"' && !isSeparator(b)) {
            return false;
        }
    }
    return true;
}

void checkCut(const QByteArray& line, const QList<QByteArray>& arguments)
{
    if (arguments.isEmpty()) {
        fail("no program name", line);
    }
    qsizetype total = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        if (argument.isEmpty() &&
            (i > 0 || arguments.size() > 1 || !onlySeparatorsAndQuotes(line))) {
            fail("empty argument", line);
        }
        if (argument.contains('"')) {
            fail("a double quote survived", line);
        }
        if (argument.contains('\0')) {
            fail("an argument holds NUL", line);
        }
        total += argument.size();
    }
    if (total > line.size()) {
        fail("the arguments are longer than the line", line);
    }
    // Exact, and so also: a separator in an argument came from inside quotes.
    if (arguments != cutByQuoteParity(line)) {
        fail("arguments differ from the rule", line);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> arguments = cutCommandLine(line);
    checkCut(line, arguments);

    // Arguments hold neither quotes nor NUL, so each can be quoted whole and
    // the line made again must cut the same; unquoted too where none holds a
    // separator. Any separator byte may join them.
    const char separator = static_cast<char>(1 + size % 0x20);
    QByteArray quoted;
    QByteArray plain;
    bool plainIsSafe = true;
    for (const QByteArray& argument : arguments) {
        if (!quoted.isEmpty()) {
            quoted += separator;
            plain += separator;
        }
        quoted += '"' + argument + '"';
        plain += argument;
        for (const char c : argument) {
            plainIsSafe = plainIsSafe && !isSeparator(static_cast<unsigned char>(c));
        }
    }
    if (cutCommandLine(quoted) != arguments) {
        fail("the quoted arguments cut differently", line);
    }
    if (plainIsSafe && cutCommandLine(plain) != arguments) {
        fail("the joined arguments cut differently", line);
    }
    return 0;
}
