#pragma once
// Test support: small article databases built with the suite's own creation
// routine and the database layer, as a supplier's price list would fill them.

#include "common/databases/price_databases.h"

#include <QString>
#include <QVariant>
#include <initializer_list>

namespace kz {

struct ArticleFixture
{
    QString description = {}, reference = {}, familly = {}, userKey = {}, supplier = {};
    double price = 0;
    QString unit = QStringLiteral("u");
};

// Creates the article database folder + fileName holding `articles`.
QString makeArticleDatabase(const QString &folder, const QString &fileName, std::initializer_list<ArticleFixture> articles,
                            const ArticleDatabaseKind &kind = {});
// Adds articles to an existing article database.
void addArticles(const QString &path, const QList<ArticleFixture> &articles);
// Gives the database the family tree `families` (code, text) whose codes
// describe `treeField` (0 Reference, 1 Familly, 2 Supplier, 3 user key).
void addFamilyTree(const QString &path, const QList<QPair<QString, QString>> &families, int treeField);
// `count` articles "Article 001" ... with references "R001" ..., families
// cycling over "FA", "FB", "FC" and prices 1, 2, ...
QList<ArticleFixture> numberedArticles(int count);

// One price family of a supplier in the discount database: its code, its
// label and the discount in force (Null: none known).
struct DiscountFamilyFixture
{
    QString family, label;
    QVariant currentMonth;
};
// Creates the discount database "remises.rem" in `folder` with one supplier
// (its code and the edition its databases name) and its families.
QString makeDiscountDatabase(const QString &folder, const QString &supplierCode, const QString &databaseName,
                             const QList<DiscountFamilyFixture> &families);
// Writes the one Header row of an article database created with a Header.
void setArticleHeader(const QString &path, const QString &databaseType, const QString &supplierCode,
                      const QString &databaseName, const QString &origin = QStringLiteral("Tarif fournisseur"));
// Sets a field of the articles of that description.
void setArticleField(const QString &path, const QString &description, const QString &field, const QVariant &value);

} // namespace kz
