#pragma once
// A generated price library for the tests: the ".Seq" files as the
// publisher's client leaves them (Windows-1252, "|" between fields, CR LF),
// three trades by default and the macro-work trade "R1", their materials and families, works with their
// materials, composite works pointing to works of another trade, and
// macro-works.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace kz::pricelib::fixture {

struct LibrarySize
{
    int trades = 3;
    int materialsPerTrade = 4;
    int worksPerTrade = 3;
    int linesPerWork = 2;
    int macroWorks = 2;
    bool withMacroWorkFile = true;
};

inline void writeSeq(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString &line : lines) {
        file.write(line.toLatin1()); // the texts below are Latin-1, a part of Windows-1252
        file.write("\r\n");
    }
}

// Writes the library into `folder` (created); file names in the client's
// own upper case where `upperNames`.
inline void writeLibrary(const QString &folder, const LibrarySize &size = {}, bool upperNames = false)
{
    QDir().mkpath(folder);
    const auto name = [upperNames](const char *n) {
        return upperNames ? QString::fromLatin1(n).toUpper() : QString::fromLatin1(n);
    };
    QStringList trades, materials, materialFamilies, workFamilies, works, workMaterials, compositions, macros,
        macroWorks;
    materialFamilies << QStringLiteral("01||MATERIAUX DE GROS OEUVRE|") << QStringLiteral("0101||ciment et béton|")
                     << QStringLiteral("02||FINITIONS|") << QStringLiteral("0201||peintures|");
    int material = 0;
    for (int t = 1; t <= size.trades; ++t) {
        const QString trade = QStringLiteral("T%1").arg(t, 2, 10, QLatin1Char('0'));
        trades << QStringLiteral("%1|CORPS D'ÉTAT N°%2|%3.50|%4.25|").arg(trade).arg(t).arg(30 + t).arg(40 + t);
        workFamilies << QStringLiteral("%1F|%1||famille des ouvrages %2|").arg(trade).arg(t);
        for (int m = 0; m < size.materialsPerTrade; ++m, ++material)
            materials << QStringLiteral("M%1|%2|REF-%1|u|matériau n°%1|%3|%4.%5|15/03/2026|")
                             .arg(material, 5, 10, QLatin1Char('0'))
                             .arg(material % 2 ? QStringLiteral("0201") : QStringLiteral("0101"))
                             .arg(material % 3 + 1)
                             .arg(10 + material)
                             .arg(material % 100, 2, 10, QLatin1Char('0'));
        for (int w = 1; w <= size.worksPerTrade; ++w) {
            const QString work = QStringLiteral("%1W%2").arg(trade).arg(w, 3, 10, QLatin1Char('0'));
            works << QStringLiteral("%1|%2F|%3||m2||ouvrage %4 du corps %5|||%6.5|0.25|%7.80|")
                         .arg(work, trade, QStringLiteral("O-") + work)
                         .arg(w)
                         .arg(t)
                         .arg(w)
                         .arg(50 + w);
            for (int l = 0; l < size.linesPerWork; ++l)
                workMaterials << QStringLiteral("%1|M%2|%3.5||%4|")
                                     .arg(work)
                                     .arg((t - 1) * size.materialsPerTrade + l % size.materialsPerTrade, 5, 10,
                                          QLatin1Char('0'))
                                     .arg(l + 1)
                                     .arg(l + 1);
        }
        // A composite work of this trade uses the first work of the next one.
        const QString next = QStringLiteral("T%1W001").arg(t % size.trades + 1, 2, 10, QLatin1Char('0'));
        compositions << QStringLiteral("%1W001|%2|2||1|").arg(trade, next);
    }
    // The macro-works: the trade "R1" of the library.
    trades << QStringLiteral("R1|MACRO-OUVRAGES|0|0|");
    workFamilies << QStringLiteral("R1F|R1||macro-ouvrages|");
    for (int k = 1; k <= size.macroWorks; ++k) {
        const QString macro = QStringLiteral("MAC%1").arg(k);
        macros << QStringLiteral("%1|R1F|R-%1|ens|||macro-ouvrage %2|").arg(macro).arg(k);
        macroWorks << QStringLiteral("%1|T01W001|1|1|").arg(macro) << QStringLiteral("%1|T02W001|3||").arg(macro);
    }
    writeSeq(folder + name("ce.Seq"), trades);
    writeSeq(folder + name("Mate.Seq"), materials);
    writeSeq(folder + name("Mate_Fami.Seq"), materialFamilies);
    writeSeq(folder + name("ouvr_fami.Seq"), workFamilies);
    writeSeq(folder + name("ouvr_ouvr.Seq"), works);
    writeSeq(folder + name("OUVR_LIST_MAT.Seq"), workMaterials);
    writeSeq(folder + name("OUVR_COMPO.Seq"), compositions);
    writeSeq(folder + name("macr_macr.Seq"), macros);
    if (size.withMacroWorkFile)
        writeSeq(folder + name("MACR_OUVR.Seq"), macroWorks);
}

} // namespace kz::pricelib::fixture
