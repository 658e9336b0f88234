#pragma once
// Test support: a minimal Access (Jet 4) database built from bytes, since
// no packaged tool writes one (mdbtools only reads). Header only: the tests
// of the office layer and of the maintenance program both use it.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstring>
#include <utility>
#include <vector>

namespace kz::jet_fixture {

// The layout written, in pages of 4096 bytes:
//   0  the header: byte 0 is 0, byte 0x14 the version (1: Jet 4); the 128
//      bytes from 0x18 are stored RC4-scrambled with the key C7 DA 39 6B,
//      and unscrambled they hold the code page (0x3C), the encryption key
//      (0x3E, 0: pages not encrypted) and the language (0x6E);
//   2  the table definition of the catalog MSysObjects;
//   3  a data page holding the usage maps and free-space maps as rows;
//   4  the catalog's data page: one row per table (Id = its definition
//      page, Type 1, Flags; system tables flagged 0x80000002);
//   5  the table definition of "Tarif";
//   6  the data page of "Tarif".
// A table definition page: byte 0 = 2, row count at 16, variable columns at
// 43, columns at 45, indexes at 47 and 51 (none), the usage map's and the
// free map's row pointers (page << 8 | row) at 55 and 59, then from 63 one
// 25-byte descriptor a column (type at 0, number at 5, variable number at 7,
// flags at 15 with 1 = fixed, fixed offset at 21, size at 23), then the
// names (16-bit byte count, UTF-16LE).
// A data page: byte 0 = 1, its table's definition page at 4, the row count
// at 12, each row's start at 14 + 2n, rows laid from the page's end down.
// A row: column count (16 bits), the fixed columns, the variable columns'
// data, the end of that data, the variable columns' offsets last first,
// their count, and a bit a column (1: not null; for a yes/no column its
// value).
// A usage map row: 0, the first page (32 bits), then a bit a page.

inline constexpr int kJetPage = 4096;

inline QByteArray rc4(const QByteArray &key, QByteArray data)
{
    unsigned char state[256];
    for (int i = 0; i < 256; ++i)
        state[i] = uchar(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + uchar(key[i % key.size()])) & 0xFF;
        std::swap(state[i], state[j]);
    }
    for (int n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        data[n] = char(uchar(data[n]) ^ state[(state[i] + state[j]) & 0xFF]);
    }
    return data;
}

inline void put16(QByteArray &bytes, int at, int value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

inline void put32(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

inline QByteArray le16(int value)
{
    QByteArray bytes(2, '\0');
    put16(bytes, 0, value);
    return bytes;
}

inline QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    put32(bytes, 0, value);
    return bytes;
}

inline QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

struct JetColumn
{
    const char *name;
    int type, size;
    bool fixed;
    int fixedOffset, variableNumber;
};

inline QByteArray definitionPage(int rows, const std::vector<JetColumn> &columns, quint32 usageMap, quint32 freeMap)
{
    QByteArray page(kJetPage, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    put32(page, 16, quint32(rows));
    int variable = 0;
    for (const JetColumn &c : columns)
        variable += c.fixed ? 0 : 1;
    put16(page, 43, variable);
    put16(page, 45, int(columns.size()));
    put32(page, 55, usageMap);
    put32(page, 59, freeMap);
    int at = 63;
    for (size_t n = 0; n < columns.size(); ++n, at += 25) {
        const JetColumn &c = columns[n];
        page[at] = char(c.type);
        page[at + 5] = char(n);
        put16(page, at + 7, c.variableNumber);
        put16(page, at + 9, int(n));
        page[at + 15] = char(c.fixed ? 0x03 : 0x02);
        put16(page, at + 21, c.fixedOffset);
        put16(page, at + 23, c.size);
    }
    for (const JetColumn &c : columns) {
        const QByteArray name = utf16(QString::fromLatin1(c.name));
        put16(page, at, int(name.size()));
        page.replace(at + 2, name.size(), name);
        at += 2 + int(name.size());
    }
    return page;
}

inline QByteArray dataPage(int owner, const std::vector<QByteArray> &rows)
{
    QByteArray page(kJetPage, '\0');
    page[0] = 0x01;
    page[1] = 0x01;
    put32(page, 4, quint32(owner));
    put16(page, 12, int(rows.size()));
    int end = kJetPage;
    for (size_t n = 0; n < rows.size(); ++n) {
        end -= int(rows[n].size());
        page.replace(end, rows[n].size(), rows[n]);
        put16(page, 14 + 2 * int(n), end);
    }
    return page;
}

// A row: `fixed` the fixed columns' bytes in order, `variable` the variable
// columns' data (empty: null), `present` one flag a column.
inline QByteArray jetRow(int columns, const QByteArray &fixed, const std::vector<QByteArray> &variable,
                  const std::vector<bool> &present)
{
    QByteArray row = le16(columns) + fixed;
    std::vector<int> offsets;
    for (const QByteArray &data : variable) {
        offsets.push_back(int(row.size()));
        row += data;
    }
    row += le16(int(row.size()));
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
        row += le16(*it);
    row += le16(int(variable.size()));
    QByteArray mask((columns + 7) / 8, '\0');
    for (int n = 0; n < columns; ++n)
        if (present[size_t(n)])
            mask[n / 8] = char(mask[n / 8] | (1 << (n % 8)));
    return row + mask;
}

inline QByteArray usageMap(int page)
{
    return QByteArray(1, '\0') + le32(0) + QByteArray(1, char(1 << page));
}

inline QByteArray doubleBytes(double value)
{
    QByteArray bytes(8, '\0');
    memcpy(bytes.data(), &value, 8);
    return bytes;
}

// The database: the catalog lists MSysObjects (a system table) and
// "Tarif", whose rows are ("R1", 12.5, 3 February 2025, yes) and ("R2",
// null, null, no).
inline QByteArray accessDatabase()
{
    enum { Bool = 1, Int = 3, Long = 4, Double = 7, DateTime = 8, Text = 10, Ole = 11 };
    QByteArray header(kJetPage, '\0');
    header.replace(4, 15, "Standard Jet DB");
    header[0x14] = 1;
    QByteArray clear(128, '\0');
    put16(clear, 0x3C - 0x18, 1252);
    put16(clear, 0x6E - 0x18, 1036);
    header.replace(0x18, 128, rc4(QByteArray("\xC7\xDA\x39\x6B", 4), clear));

    const std::vector<JetColumn> catalogColumns = {
        {"Id", Long, 4, true, 0, 0},       {"Type", Int, 2, true, 4, 0},      {"Flags", Long, 4, true, 6, 0},
        {"Name", Text, 128, false, 0, 0}, {"LvProp", Ole, 0, false, 0, 1}};
    auto catalogRow = [](quint32 id, int type, quint32 flags, const char *name) {
        return jetRow(5, le32(id) + le16(type) + le32(flags), {utf16(QString::fromLatin1(name)), {}},
                      {true, true, true, true, false});
    };
    const std::vector<JetColumn> tarifColumns = {{"Ref", Text, 40, false, 0, 0},
                                                 {"Prix", Double, 8, true, 0, 0},
                                                 {"Jour", DateTime, 8, true, 8, 0},
                                                 {"Actif", Bool, 0, true, 16, 0}};
    const double day = QDate(1899, 12, 30).daysTo(QDate(2025, 2, 3));
    const std::vector<QByteArray> tarifRows = {
        jetRow(4, doubleBytes(12.5) + doubleBytes(day), {utf16(QStringLiteral("R1"))}, {true, true, true, true}),
        jetRow(4, QByteArray(16, '\0'), {utf16(QStringLiteral("R2"))}, {true, false, false, false})};

    QByteArray file = header;
    file += QByteArray(kJetPage, '\0');                                                    // 1
    file += definitionPage(2, catalogColumns, 3 << 8 | 0, 3 << 8 | 1);                     // 2
    file += dataPage(0, {usageMap(4), usageMap(0).left(5) + '\0', usageMap(6), usageMap(0).left(5) + '\0'}); // 3
    file += dataPage(2, {catalogRow(2, 1, 0x80000002, "MSysObjects"), catalogRow(5, 1, 0, "Tarif")}); // 4
    file += definitionPage(2, tarifColumns, 3 << 8 | 2, 3 << 8 | 3);                       // 5
    file += dataPage(5, tarifRows);                                                        // 6
    return file;
}

} // namespace kz::jet_fixture
