#include "Csv.h"

#include "core/text/AsciiText.h"
#include "core/text/LineReader.h"

namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

bool isEmptyRow(const CsvRow& row)
{
    for (const QByteArray& field : row.fields) {
        if (!field.isEmpty())
            return false;
    }
    return !row.badQuotes;
}

bool CsvReader::next(CsvRow& row)
{
    if (m_pos >= m_bytes.size())
        return false;
    row = CsvRow{m_line, {}, false};
    for (;;) {
        row.fields.push_back(readField(row.badQuotes));
        if (row.badQuotes) {
            skipToLineEnd();
            endLine();
            return true;
        }
        if (m_pos < m_bytes.size() && m_bytes.at(m_pos) == m_separator) {
            ++m_pos;
            continue;
        }
        endLine();
        return true;
    }
}

QByteArray CsvReader::readField(bool& badQuotes)
{
    qsizetype start = m_pos;
    while (start < m_bytes.size() && isPad(m_bytes.at(start)))
        ++start;
    if (start >= m_bytes.size() || m_bytes.at(start) != '"') {
        qsizetype end = m_pos;
        while (end < m_bytes.size() && m_bytes.at(end) != m_separator &&
               !isLineEnd(m_bytes.at(end)))
            ++end;
        const QByteArrayView field = m_bytes.sliced(m_pos, end - m_pos);
        m_pos = end;
        return trimmedBlanks(field).toByteArray();
    }
    QByteArray field;
    m_pos = start + 1;
    for (;;) {
        const qsizetype quote = m_bytes.indexOf('"', m_pos);
        if (quote < 0) {
            countLines(m_bytes.sliced(m_pos));
            m_pos = m_bytes.size();
            badQuotes = true;
            return field;
        }
        const QByteArrayView part = m_bytes.sliced(m_pos, quote - m_pos);
        countLines(part);
        field.append(part);
        m_pos = quote + 1;
        if (m_pos < m_bytes.size() && m_bytes.at(m_pos) == '"') {
            field.append('"');
            ++m_pos;
            continue;
        }
        break;
    }
    while (m_pos < m_bytes.size() && isPad(m_bytes.at(m_pos)))
        ++m_pos;
    if (m_pos < m_bytes.size() && m_bytes.at(m_pos) != m_separator && !isLineEnd(m_bytes.at(m_pos)))
        badQuotes = true;
    return trimmedBlanks(field).toByteArray();
}

// Line breaks inside quotes still count as lines of the file.
void CsvReader::countLines(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\n' ||
            (text.at(i) == '\r' && (i + 1 == text.size() || text.at(i + 1) != '\n')))
            ++m_line;
    }
}

void CsvReader::skipToLineEnd()
{
    while (m_pos < m_bytes.size() && !isLineEnd(m_bytes.at(m_pos)))
        ++m_pos;
}

void CsvReader::endLine()
{
    m_pos += LineReader::lineEndSize(m_bytes, m_pos);
    ++m_line;
}

QByteArray csvField(const QByteArray& field)
{
    bool quote = !field.isEmpty() && (isBlank(field.front()) || isBlank(field.back()));
    for (char c : field) {
        if (c == ',' || c == '"' || isLineEnd(c))
            quote = true;
    }
    if (!quote)
        return field;
    QByteArray out = "\"";
    for (char c : field) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
    return out;
}
