/*
 * Builds and edits small article and discount databases for tests. A file is created first and
 * then filled or altered by further helpers, with its path as the only link between them: each
 * helper that writes opens its own workspace and closes the database before it returns. The
 * helpers that change an existing file therefore need one that already holds the tables they write
 * to, Articles or Header.
 */
#include "article_databases.h"

#include "platform/db/database.h"

#include <QDate>

namespace kz {

// Fields are written by position, so the numbers below must follow the column order of the
// Articles table. Whatever the fixture does not carry gets the same constant in every row.
void addArticles(const QString &path, const QList<ArticleFixture> &articles)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    {
        // The inner block ends the recordset and then the guard before the database is closed. All
        // rows go in under a single commit.
        db::TransactionGuard transaction(workspace);
        db::Recordset table = database.openTable(QStringLiteral("Articles"));
        // Field 6 is text in some databases and numeric in others, so its type is read from the
        // file itself and decides between "EUR" and 1.
        const bool textCurrency = database.tableDef(QStringLiteral("Articles")).fields[6].type == db::FieldType::Text;
        for (const ArticleFixture &article : articles) {
            table.addNew();
            table.setValue(0, article.description);
            table.setValue(1, article.reference);
            table.setValue(2, article.familly);
            table.setValue(3, article.userKey);
            table.setValue(4, article.supplier);
            table.setValue(5, article.unit);
            table.setValue(6, textCurrency ? db::Value(QStringLiteral("EUR")) : db::Value(qint64(1)));
            table.setValue(7, qint64(3));
            table.setValue(8, 0.0);
            table.setValue(9, qint64(0));
            table.setValue(10, article.price);
            table.setValue(11, 0.0);
            // A fixed day keeps the rows identical whenever the tests run.
            table.setValue(12, db::dateSerial(QDate(2026, 1, 5)));
            table.setValue(13, db::dateSerial(QDate(2026, 1, 5)));
            table.update();
        }
        transaction.commit();
    }
    database.close();
}

// The folder and file name are joined as they are, so the folder must end with its separator.
QString makeArticleDatabase(const QString &folder, const QString &fileName, std::initializer_list<ArticleFixture> articles,
                            const ArticleDatabaseKind &kind)
{
    bool failed = false;
    CreateArticleDatabase(folder, fileName, failed, true, kind, true);
    const QString path = folder + fileName;
    addArticles(path, QList<ArticleFixture>(articles));
    return path;
}

void addFamilyTree(const QString &path, const QList<QPair<QString, QString>> &families, int treeField)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    db::FieldDef marker{QStringLiteral("MarkerField"), db::FieldType::Integer, 0};
    db::IndexDef index{QStringLiteral("TreeIndex"), {QStringLiteral("FamilyValue")}, true, true};
    database.createTable({QStringLiteral("TreeTable"),
                          {{QStringLiteral("FamilyValue"), db::FieldType::Text, 20},
                           {QStringLiteral("FamilyText"), db::FieldType::Text, 250},
                           marker},
                          {index}});
    db::Recordset table = database.openTable(QStringLiteral("TreeTable"));
    QList<QPair<QString, QString>> rows = families;
    // The extra row carries the tree field's number in MarkerField, while the families hold 0
    // there. With treeField 2, a family "FA" is stored with 0 and this row with 2.
    rows << qMakePair(QStringLiteral("ADDEDFORHANDLING"), QString());
    for (const auto &[code, text] : rows) {
        table.addNew();
        table.setValue(0, code);
        table.setValue(1, text);
        table.setValue(2, qint64(code == QLatin1String("ADDEDFORHANDLING") ? treeField : 0));
        table.update();
    }
    // The recordset lives in the same scope as the database here, so it is closed explicitly
    // first.
    table.close();
    database.close();
}

// Predictable rows: article 1 gets "Article 001", "R001", "FB", "U001", "S1" and 1.0; article 7
// gets "FB" and "S0". Numbers are padded to three digits, so text order matches numeric order only
// up to 999. A count of zero gives an empty list.
QList<ArticleFixture> numberedArticles(int count)
{
    static const char *kFamilies[] = {"FA", "FB", "FC"};
    QList<ArticleFixture> articles;
    for (int i = 1; i <= count; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        articles << ArticleFixture{QStringLiteral("Article ") + number, QStringLiteral("R") + number,
                                   QString::fromLatin1(kFamilies[i % 3]), QStringLiteral("U") + number,
                                   QStringLiteral("S%1").arg(i % 7), double(i)};
    }
    return articles;
}

// The file name is fixed, so two discount databases need two folders. The supplier code goes into
// the header and into each family row, which keeps them matched.
QString makeDiscountDatabase(const QString &folder, const QString &supplierCode, const QString &databaseName,
                             const QList<DiscountFamilyFixture> &families)
{
    const QString path = folder + QStringLiteral("remises.rem");
    CreateDiscountDatabase(path);
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    database.execute(QStringLiteral("INSERT INTO Header (Origin, SupplierCode, SupplierName, DatabaseName, code_fab) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {QStringLiteral("Tarifs"), supplierCode, QStringLiteral("Fournisseur"), databaseName, supplierCode});
    // An invalid currentMonth is stored as a default db::Value, which keeps "not given" distinct
    // from a discount of 0.
    for (const DiscountFamilyFixture &family : families)
        database.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, libfamr, libfamp, CurrentMonth) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {supplierCode, family.family, family.label, QString(),
                          family.currentMonth.isValid() ? db::Value(family.currentMonth.toDouble()) : db::Value()});
    database.close();
    return path;
}

void setArticleHeader(const QString &path, const QString &databaseType, const QString &supplierCode,
                      const QString &databaseName, const QString &origin)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    // Existing rows go first, so the header holds just the one inserted below.
    database.execute(QStringLiteral("DELETE FROM Header"));
    database.execute(QStringLiteral("INSERT INTO Header (Origin, SupplierCode, DatabaseType, DatabaseName) VALUES (?, ?, ?, ?)"),
                     {origin, supplierCode, databaseType, databaseName});
    database.close();
}

// Changes every article with this description; if none matches, the file stays as it was.
void setArticleField(const QString &path, const QString &description, const QString &field, const QVariant &value)
{
    db::Workspace workspace;
    db::Database database = workspace.openDatabase(path);
    const db::Value stored = !value.isValid()                      ? db::Value()
                             : value.typeId() == QMetaType::QString ? db::Value(value.toString())
                                                                    : db::Value(value.toDouble());
    // A column name cannot be a bound parameter, so it is put into the statement text and must be
    // a plain field name of Articles.
    database.execute(QStringLiteral("UPDATE Articles SET %1 = ? WHERE Description = ?").arg(field), {stored, description});
    database.close();
}

} // namespace kz
