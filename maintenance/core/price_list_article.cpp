/*
 * Moves articles between memory and the table Articles, and picks out their key texts for callers
 * that choose a field at run time. Reading and writing share one column list, so the SELECT, the
 * column numbers taken from each row and the values inserted must all keep its order. The key
 * functions share the KeyField enum: one pair gives the text behind a key, the other function the
 * sequence of keys within an index.
 */
#include "price_list_article.h"

#include "platform/db/batch.h"
#include "platform/db/database.h"

namespace kz::maint {

// UserField, and any value outside the enum, ends at the return after the switch, so each path
// yields a reference. It points into `article` and must not outlive it.
const QString &keyText(const PriceListArticle &article, KeyField field)
{
    switch (field) {
    case KeyField::Description:
        return article.description;
    case KeyField::Reference:
        return article.reference;
    case KeyField::Family:
        return article.family;
    case KeyField::Supplier:
        return article.supplier;
    case KeyField::UserField:
        break;
    }
    return article.userField;
}

QString &keyText(PriceListArticle &article, KeyField field)
{
    // The cast only takes off the const added here: `article` came in as non-const, so writing
    // through the result is allowed, and the choice of field stays in one place.
    return const_cast<QString &>(keyText(static_cast<const PriceListArticle &>(article), field));
}

std::array<KeyField, kKeyFieldCount> indexKeyOrder(KeyField leading)
{
    using K = KeyField;
    // After the leading key the others keep the order Description, Reference, Supplier, Family,
    // UserField. Supplier thus comes before Family, unlike in the enum, so the enum's order cannot
    // replace these lists.
    switch (leading) {
    case K::Description:
        return {K::Description, K::Reference, K::Supplier, K::Family, K::UserField};
    case K::Reference:
        return {K::Reference, K::Description, K::Supplier, K::Family, K::UserField};
    case K::Family:
        return {K::Family, K::Description, K::Reference, K::Supplier, K::UserField};
    case K::Supplier:
        return {K::Supplier, K::Description, K::Reference, K::Family, K::UserField};
    case K::UserField:
        break;
    }
    return {K::UserField, K::Description, K::Reference, K::Supplier, K::Family};
}

namespace {

// Column 0 is Description and column 13 AlterDate, with UserDefinedField (3) before Supplier (4).
// The separator must stay a comma and one blank, because writeArticles splits the list on exactly
// that.
const QString kFields = QStringLiteral(
    "Description, Reference, Familly, UserDefinedField, Supplier, Unit, Currencies, SupplyKind, WorkTime, "
    "KindOfWork, HardPrice, PriceOff, BaseDate, AlterDate");

} // namespace

std::vector<PriceListArticle> readArticles(db::Database &database)
{
    std::vector<PriceListArticle> articles;
    database.readRows(QStringLiteral("SELECT %1 FROM Articles").arg(kFields), {},
                      [&articles](const db::RowValues &row) {
                          PriceListArticle article;
                          auto text = [&row](int column) {
                              return QString::fromUtf8(row.utf8(column)).trimmed();
                          };
                          article.description = text(0);
                          article.reference = text(1);
                          article.family = text(2);
                          article.userField = text(3);
                          article.supplier = text(4);
                          article.unit = text(5);
                          article.currency = text(6);
                          article.supplyKind = int(row.number(7));
                          article.workTime = row.number(8);
                          article.kindOfWork = int(row.number(9));
                          article.hardPrice = row.number(10);
                          article.priceOff = row.number(11);
                          const db::Value base = row.value(12);
                          // A null date becomes 0, and is therefore written back as 0, not as
                          // null.
                          article.baseDate = base.isNull() ? 0 : base.toDouble();
                          const db::Value alter = row.value(13);
                          article.alterDate = alter.isNull() ? 0 : alter.toDouble();
                          articles.push_back(std::move(article));
                      });
    return articles;
}

void writeArticles(db::Database &database, const std::vector<PriceListArticle> &articles)
{
    std::vector<db::Params> rows;
    rows.reserve(articles.size());
    for (const PriceListArticle &a : articles) {
        // Fourteen values in the order of kFields, then the empty text for the LastUserInformation
        // field appended below. A new column needs its value at the same place here and its number
        // in readArticles.
        rows.push_back({a.description, a.reference, a.family, a.userField, a.supplier, a.unit, a.currency,
                        a.supplyKind, a.workTime, a.kindOfWork, a.hardPrice, a.priceOff, a.baseDate, a.alterDate,
                        QString()});
    }
    QStringList fields = kFields.split(QStringLiteral(", "));
    fields << QStringLiteral("LastUserInformation");
    db::insertRows(database, QStringLiteral("Articles"), fields, std::move(rows));
}

} // namespace kz::maint
