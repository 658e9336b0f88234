#pragma once
// One article of a price list on its way into an article database: the
// fields of the plain article layout that an import writes, kept in memory
// between the reading of the list, the merge with the previous database and
// the writing of the new one.

#include <QString>

#include <array>

namespace kz::db {
class Database;
}

namespace kz::maint {

struct PriceListArticle
{
    QString description;
    QString reference;
    QString family;
    QString userField;
    QString supplier;
    QString unit;
    QString currency;
    int supplyKind = 0;
    double workTime = 0;
    int kindOfWork = 0;
    double hardPrice = 0;
    double priceOff = 0;
    double baseDate = 0;  // date serial
    double alterDate = 0; // date serial
};

// The five key texts, in the order of the article's fields.
enum class KeyField { Description, Reference, Family, Supplier, UserField };
constexpr int kKeyFieldCount = 5;
const QString &keyText(const PriceListArticle &article, KeyField field);
QString &keyText(PriceListArticle &article, KeyField field);

// The key fields of the article database's five indexes, in their order:
// the index led by `leading` and then the others in the order the database
// keeps them.
std::array<KeyField, kKeyFieldCount> indexKeyOrder(KeyField leading);

// Every article of the table Articles of `database`, texts trimmed (an
// empty field read as the empty text), in the order the database gives them.
std::vector<PriceListArticle> readArticles(db::Database &database);
// Adds `articles` to the table Articles of `database` (one transaction is the
// caller's), with an empty LastUserInformation.
void writeArticles(db::Database &database, const std::vector<PriceListArticle> &articles);

} // namespace kz::maint
