#pragma once
// The workload "articles-200k" (../shared/bench/articles-200k.md) written as
// a supplier's price list: 200,000 lines of ";"-separated fields in the
// order reference, description, family, supplier, unit, price, discount,
// work time; numbers with the decimal comma; Windows-1252; CR LF.

#include "articles_200k.h"

#include "common/text_helpers.h"

#include <QFile>
#include <QLocale>

namespace kz::articles200k {

inline constexpr int kPriceListLines = 200000;

inline QByteArray commaNumber(double value)
{
    return QByteArray::number(value, 'f', 2).replace('.', ',');
}

// Writes the list at `path`; false when it cannot be written.
inline bool writePriceList200k(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    Generator g;
    QByteArray buffer;
    for (int n = 0; n < kPriceListLines; ++n) {
        const GeneratedArticle a = nextArticle(g, n);
        buffer += AnsiBytes(a.reference) + ';' + AnsiBytes(a.description) + ';' + AnsiBytes(a.family) + ';'
                  + AnsiBytes(a.supplier) + ';' + AnsiBytes(a.unit) + ';' + commaNumber(a.price) + ';'
                  + commaNumber(a.discount) + ';' + commaNumber(a.workTime) + "\r\n";
        if (buffer.size() > (1 << 20)) {
            file.write(buffer);
            buffer.clear();
        }
    }
    return file.write(buffer) == buffer.size() && file.flush();
}

} // namespace kz::articles200k
