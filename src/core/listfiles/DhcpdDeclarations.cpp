#include "DhcpdDeclarations.h"

#include "core/text/AsciiText.h"

#include <QByteArray>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using Record = MachineListFile::Record;
using Problem = MachineListFile::Problem;
using Fault = MachineListFile::Fault;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isPunctuation(char c)
{
    return c == '{' || c == '}' || c == ';' || c == ',' || c == '"' || c == '#';
}

struct Token
{
    enum Kind
    {
        Word,
        String,
        Open,
        Close,
        Semicolon,
        Comma
    };
    Kind kind = Word;
    QByteArray text;
    int line = 0;
};

// The files' tokens, with the line each starts on; a string that the file
// ends inside is a string to the end.
class Tokenizer
{
public:
    explicit Tokenizer(QByteArrayView bytes) : m_bytes(bytes) {}

    bool next(Token& token)
    {
        skipSpaceAndComments();
        if (m_pos >= m_bytes.size())
            return false;
        token = Token{Token::Word, {}, m_line};
        const char c = m_bytes.at(m_pos);
        switch (c) {
        case '{':
            token.kind = Token::Open;
            break;
        case '}':
            token.kind = Token::Close;
            break;
        case ';':
            token.kind = Token::Semicolon;
            break;
        case ',':
            token.kind = Token::Comma;
            token.text = ",";
            break;
        case '"':
            token.kind = Token::String;
            ++m_pos;
            token.text = readString();
            return true;
        default: {
            const qsizetype start = m_pos;
            while (m_pos < m_bytes.size() && !isSpace(m_bytes.at(m_pos)) &&
                   !isPunctuation(m_bytes.at(m_pos)))
                ++m_pos;
            token.text = m_bytes.sliced(start, m_pos - start).toByteArray();
            return true;
        }
        }
        ++m_pos;
        return true;
    }

private:
    // One byte, counting it when it ends a line (CR LF once).
    char take()
    {
        const char c = m_bytes.at(m_pos++);
        if (c == '\n' || (c == '\r' && (m_pos == m_bytes.size() || m_bytes.at(m_pos) != '\n')))
            ++m_line;
        return c;
    }

    void skipSpaceAndComments()
    {
        while (m_pos < m_bytes.size()) {
            const char c = m_bytes.at(m_pos);
            if (isSpace(c)) {
                take();
            } else if (c == '#') {
                while (m_pos < m_bytes.size() && m_bytes.at(m_pos) != '\r' &&
                       m_bytes.at(m_pos) != '\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    // After the opening quote: backslash escapes as dhcpd writes them, an
    // octal byte or a character that stands for itself.
    QByteArray readString()
    {
        QByteArray text;
        while (m_pos < m_bytes.size()) {
            const char c = take();
            if (c == '"')
                return text;
            if (c != '\\' || m_pos >= m_bytes.size()) {
                text.append(c);
                continue;
            }
            const char escaped = take();
            if (escaped >= '0' && escaped <= '7') {
                int value = escaped - '0';
                for (int i = 0; i < 2 && m_pos < m_bytes.size() && m_bytes.at(m_pos) >= '0' &&
                                m_bytes.at(m_pos) <= '7';
                     ++i)
                    value = value * 8 + (take() - '0');
                text.append(static_cast<char>(value & 0xFF));
            } else if (escaped == 'n') {
                text.append('\n');
            } else if (escaped == 'r') {
                text.append('\r');
            } else if (escaped == 't') {
                text.append('\t');
            } else {
                text.append(escaped);
            }
        }
        return text;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    int m_line = 1;
};

struct Declaration
{
    bool lease = false;
    int line = 0;
    int depth = 0; // of the block it opens
    QByteArray name;
    bool named = false; // a lease's first client-hostname counts
    QByteArray ip;
    bool hasHardware = false;
    QByteArray macText;
    int macLine = 0;
};

bool isText(const Token& token)
{
    return token.kind == Token::Word || token.kind == Token::String;
}

void take(Declaration& declaration, const std::vector<Token>& statement)
{
    if (statement.size() < 2 || statement.front().kind != Token::Word)
        return;
    const QByteArray& keyword = statement.front().text;
    if (keyword == "hardware" && !declaration.hasHardware) {
        declaration.hasHardware = true;
        declaration.macLine = statement.front().line;
        if (statement.size() < 3)
            return;
        declaration.macLine = statement.at(2).line;
        // Only Ethernet's addresses are MACs: another type's shows with it.
        declaration.macText = statement.at(1).text == "ethernet"
                                  ? statement.at(2).text
                                  : statement.at(1).text + ' ' + statement.at(2).text;
    } else if (keyword == "client-hostname" && declaration.lease && !declaration.named &&
               isText(statement.at(1))) {
        declaration.name = statement.at(1).text;
        declaration.named = true;
    } else if (keyword == "fixed-address" && !declaration.lease && declaration.ip.isEmpty() &&
               isText(statement.at(1))) {
        declaration.ip = statement.at(1).text;
    }
}

void finish(const Declaration& declaration, std::vector<Record>& records,
            std::vector<Problem>& problems)
{
    if (!declaration.hasHardware) {
        if (!declaration.lease)
            problems.push_back(Problem{declaration.line, Fault::NoMac, {}});
        return;
    }
    if (declaration.macText.isEmpty()) {
        problems.push_back(Problem{declaration.macLine, Fault::NoMac, {}});
        return;
    }
    const std::optional<QByteArray> mac = MachineListFile::macPartOf(declaration.macText);
    if (!mac) {
        problems.push_back(Problem{declaration.macLine, Fault::BadMac, declaration.macText});
        return;
    }
    // The settings file holds one line per value.
    for (const auto& [value, column] :
         {std::pair{&declaration.name, "Name"}, std::pair{&declaration.ip, "Ip"}}) {
        if (value->contains('\r') || value->contains('\n')) {
            problems.push_back(Problem{declaration.line, Fault::LineBreak, column});
            return;
        }
    }
    Record record;
    record.line = declaration.line;
    record.mac = *mac;
    // Blanks around a value are cut, as from every list file.
    record.name = trimmedBlanks(declaration.name).toByteArray();
    record.ip = trimmedBlanks(declaration.ip).toByteArray();
    records.push_back(std::move(record));
}

constexpr const char* kKeywords[] = {
    "lease",
    "host",
    "subnet",
    "subnet6",
    "shared-network",
    "group",
    "class",
    "subclass",
    "pool",
    "failover",
    "authoring-byte-order",
    "server-duid",
    "option",
    "ddns-update-style",
    "default-lease-time",
    "max-lease-time",
    "authoritative",
    "include",
    "key",
    "zone",
    "allow",
    "deny",
    "ignore",
    "log-facility",
};

} // namespace

bool DhcpdDeclarations::looksLikeFirstLine(QByteArrayView line)
{
    // Up to a comment outside a string.
    qsizetype end = 0;
    bool inString = false;
    for (; end < line.size(); ++end) {
        const char c = line.at(end);
        if (inString && c == '\\') {
            ++end;
        } else if (c == '"') {
            inString = !inString;
        } else if (c == '#' && !inString) {
            break;
        }
    }
    QByteArrayView text = line.first(std::min(end, line.size()));
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    if (text.endsWith(';') || text.endsWith('{'))
        return true;
    qsizetype wordEnd = 0;
    while (wordEnd < text.size() && !isSpace(text.at(wordEnd)) && !isPunctuation(text.at(wordEnd)))
        ++wordEnd;
    for (const char* keyword : kKeywords) {
        if (text.first(wordEnd) == keyword)
            return true;
    }
    return false;
}

void DhcpdDeclarations::read(QByteArrayView bytes, std::vector<Record>& records,
                             std::vector<Problem>& problems)
{
    Tokenizer tokens(bytes);
    std::vector<Token> statement;
    std::optional<Declaration> declaration;
    int depth = 0;
    Token token;
    while (tokens.next(token)) {
        switch (token.kind) {
        case Token::Word:
        case Token::String:
        case Token::Comma:
            statement.push_back(std::move(token));
            break;
        case Token::Semicolon:
            if (declaration && depth == declaration->depth)
                take(*declaration, statement);
            statement.clear();
            break;
        case Token::Open:
            ++depth;
            if (!declaration && statement.size() >= 2 && statement.front().kind == Token::Word &&
                (statement.front().text == "lease" || statement.front().text == "host") &&
                isText(statement.at(1))) {
                declaration = Declaration{};
                declaration->lease = statement.front().text == "lease";
                declaration->line = statement.front().line;
                declaration->depth = depth;
                if (declaration->lease)
                    declaration->ip = statement.at(1).text;
                else
                    declaration->name = statement.at(1).text;
            }
            statement.clear();
            break;
        case Token::Close:
            statement.clear();
            if (declaration && depth == declaration->depth) {
                finish(*declaration, records, problems);
                declaration.reset();
            }
            if (depth > 0)
                --depth;
            break;
        }
    }
    if (declaration)
        problems.push_back(Problem{declaration->line, Fault::NotClosed, {}});
}
