#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// CSV as RFC 4180 has it, with no idea of columns: fields apart at commas (or
// the separator a file uses instead), a field in double quotes may hold
// separators, line breaks and doubled quotes; lines end in CR LF, LF or CR.
// Blanks around a field are cut; a tab that separates is no blank.

struct CsvRow
{
    int line = 0; // where the row starts, counted from the reader's first line
    std::vector<QByteArray> fields;
    bool badQuotes = false; // a quote left open, or text after a closing one; the line is skipped
};

// No field holds anything; a row with bad quotes is never empty.
bool isEmptyRow(const CsvRow& row);

class CsvReader
{
public:
    // firstLine: the number of the line the bytes start on.
    CsvReader(QByteArrayView bytes, int firstLine, char separator = ',')
        : m_bytes(bytes), m_line(firstLine), m_separator(separator)
    {}

    // The next row, false at the end of the bytes.
    bool next(CsvRow& row);

private:
    bool isPad(char c) const { return c == ' ' || (c == '\t' && m_separator != '\t'); }
    QByteArray readField(bool& badQuotes);
    void countLines(QByteArrayView text);
    void skipToLineEnd();
    void endLine();

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    int m_line;
    char m_separator;
};

// The field as a CSV file holds it: quoted when blanks around it would be cut
// or it holds a comma, a quote or a line break.
QByteArray csvField(const QByteArray& field);
