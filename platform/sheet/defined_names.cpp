// Defined names: a name stands for a formula or a constant, defined from its
// text in the engine's own syntax and seen from cell A1.

#include "workbook_impl.h"

#include "cell_address.h"

#include <QRegularExpression>
#include <algorithm>

namespace kz::sheet {
namespace {

bool validName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}_\\\\][\\p{L}\\p{N}_.]*$"));
    if (name.size() > 255 || !pattern.match(name).hasMatch())
        return false;
    const QString upper = name.toUpper();
    if (upper == u"TRUE" || upper == u"FALSE" || upper == u"R" || upper == u"C")
        return false;
    return !parseCellAddress(name);
}

} // namespace

SheetError Workbook::defineName(const QString &name, const QString &definition)
{
    if (!validName(name))
        return SheetError::BadName;
    QString text = definition.trimmed();
    if (text.startsWith(u'='))
        text.remove(0, 1);
    const int id = d->nameId(name);
    std::optional<Formula> parsed = parseFormula(text, FormulaSyntax::Own, 1, 1, *d);
    if (!parsed)
        return SheetError::BadFormula;
    d->names[id].name = name;
    d->names[id].definition = std::make_shared<const Formula>(std::move(*parsed));
    d->nameChanged(id);
    return SheetError::None;
}

SheetError Workbook::deleteName(const QString &name)
{
    const int id = d->findName(name);
    if (id < 0 || !d->names[id].definition)
        return SheetError::BadName;
    d->names[id].definition.reset();
    d->nameChanged(id);
    return SheetError::None;
}

SheetError Workbook::renameName(const QString &name, const QString &newName)
{
    const int id = d->findName(name);
    if (id < 0 || !d->names[id].definition || !validName(newName))
        return SheetError::BadName;
    const int other = d->findName(newName);
    if (other >= 0 && other != id && d->names[other].definition)
        return SheetError::BadName;
    d->nameIds.remove(d->names[id].name.toUpper());
    d->names[id].name = newName;
    // Formulas that used the new name before it was defined keep their own
    // (undefined) entry; the name's text now leads to this one.
    d->nameIds.insert(newName.toUpper(), id);
    d->nameChanged(id);
    return SheetError::None;
}

namespace {

// Sorted once for as long as no name changes: a caller that lists every
// name by its number does not sort them again for each one.
const std::vector<int> &definedNamesSorted(const Workbook::Impl &d)
{
    if (d.listedNamesValid)
        return d.listedNames;
    std::vector<int> &defined = d.listedNames;
    defined.clear();
    for (int id = 0; id < int(d.names.size()); ++id)
        if (d.names[size_t(id)].definition)
            defined.push_back(id);
    std::stable_sort(defined.begin(), defined.end(), [&d](int a, int b) {
        return d.names[size_t(a)].name.compare(d.names[size_t(b)].name, Qt::CaseInsensitive) < 0;
    });
    d.listedNamesValid = true;
    return defined;
}

} // namespace

int Workbook::nameCount() const
{
    return int(definedNamesSorted(*d).size());
}

QString Workbook::nameAt(int n) const
{
    const std::vector<int> &defined = definedNamesSorted(*d);
    return n >= 1 && n <= int(defined.size()) ? d->names[size_t(defined[size_t(n - 1)])].name : QString();
}

QString Workbook::nameDefinition(const QString &name) const
{
    const int id = d->findName(name);
    if (id < 0 || !d->names[id].definition)
        return QString();
    return formulaText(*d->names[id].definition, FormulaSyntax::Own, 1, 1, *d);
}

} // namespace kz::sheet
