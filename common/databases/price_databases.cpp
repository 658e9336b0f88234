#include "price_databases.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "platform/db/location.h"


namespace kz {

using namespace db;

namespace {

FieldDef text(const QString &name, int size) { return textField(name, size); }
FieldDef number(const QString &name, FieldType type, Value defaultValue = Value())
{
    return numberField(name, type, defaultValue);
}
QString digits(int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); }

IndexDef plainIndex(const QString &name, const QStringList &fields) { return IndexDef{name, fields, false, false}; }

Database createFile(const QString &path, bool jet3Format)
{
    return Workspace::defaultWorkspace().createDatabase(path, jet3Format ? FormatVersion::Jet3 : FormatVersion::Jet2);
}

// The error box of a failed price database creation.
void showCreationError(int firstMessage, const QString &path, const Error &error)
{
    showMessage(msg(firstMessage) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(4925) + QLatin1Char('\n') + msg(6681)
                    + QLatin1String("\n\n") + msg(2536) + QStringLiteral("%1").arg(error.number(), 6, 10, QLatin1Char('0'))
                    + QLatin1Char('\n') + error.description(),
                MessageIcon::Critical);
}

TableDef articleHeaderTable()
{
    return {QStringLiteral("Header"),
            {text("Origin", 50), text("SupplierCode", 20), text("SupplierName", 255), text("Comment", 255),
             text("Free1", 255), number("DataDate", FieldType::Double), number("Free3", FieldType::Double),
             text("DatabaseType", 30), text("DatabaseName", 50), text("NumTarif", 50), text("NumCatalogue", 50),
             number("ExpiryDate", FieldType::Double), text("Telephone", 30), text("Fax", 30), text("Adresse", 255),
             number("TransferDate", FieldType::Double)},
            {}};
}

void writeArticleHeaderRow(Database &database)
{
    Recordset header = database.openTable(QStringLiteral("Header"));
    header.addNew();
    header.setValue(u"DatabaseType", QStringLiteral("DATABASE WITH DISCOUNT CODE"));
    header.setValue(u"DatabaseName", QString());
    header.setValue(u"DataDate", dateSerial(QDateTime::currentDateTime()));
    header.setValue(u"Origin", QStringLiteral("Private database"));
    header.setValue(u"Comment", QStringLiteral("with extended fields"));
    header.setValue(u"SupplierCode", QStringLiteral("???"));
    header.setValue(u"SupplierName", CurrentUser.left(255));
    for (const char16_t *empty : {u"NumCatalogue", u"NumTarif", u"Telephone", u"Fax", u"Adresse"})
        header.setValue(empty, QString());
    header.setValue(u"ExpiryDate", 0);
    header.update();
}

// The captions of the extended fields, by their position in Articles.
QList<std::pair<int, QString>> extendedCaptions()
{
    QList<std::pair<int, QString>> rows;
    for (int n = 1; n <= 60; ++n)
        rows.append({27 + n, QStringLiteral("Numeric Field ") + digits(n, 2)});
    for (int n = 1; n <= 5; ++n)
        rows.append({87 + n, QStringLiteral("Text Field ") + digits(n, 2) + QStringLiteral(" (len 255)")});
    for (int n = 6; n <= 12; ++n)
        rows.append({87 + n, QStringLiteral("Text Field ") + digits(n, 2) + QStringLiteral(" (len 50)")});
    return rows;
}

void writeExtendedCaptions(Database &database)
{
    database.createTable({QStringLiteral("XtendedFields"),
                          {number("FieldPosition", FieldType::Double, 0), text("FieldName", 100), text("FutureUse", 100)},
                          {plainIndex(QStringLiteral("IndexOnPosition"), {QStringLiteral("FieldPosition")})}});
    Recordset captions = database.openTable(QStringLiteral("XtendedFields"));
    captions.setIndex(QStringLiteral("IndexOnPosition"));
    for (const auto &[position, caption] : extendedCaptions()) {
        captions.addNew();
        captions.setValue(u"FieldPosition", position);
        captions.setValue(u"FieldName", caption);
        captions.update();
    }
}

} // namespace

// --- Management database -----------------------------------------------------------

QList<TableDef> managementTables(double creationDay)
{
    QList<FieldDef> extended;
    for (const char *name : {"EXT-Password", "EXT-StartQuotation", "EXT-StartClient", "EXT-ProjectKind", "EXT-OrderData",
                             "EXT-CurrencyName", "EXT-WhoQuote", "EXT-WhoManage", "EXT-StartCreateDate", "EXT-EndCreateDate",
                             "EXT-StartResponseDate", "EXT-EndResponseDate", "EXT-FinalResult", "EXT-FreeField"})
        extended.append(text(QString::fromLatin1(name), 250));
    auto pair = [](const char *table, const char *numberName, const char *stringName, const char *indexName) {
        return TableDef{QString::fromLatin1(table),
                        {number(QString::fromLatin1(numberName), FieldType::Double, 0), text(QString::fromLatin1(stringName), 50)},
                        {IndexDef{QString::fromLatin1(indexName), {QString::fromLatin1(numberName)}, true, true}}};
    };
    const Value day(creationDay);
    QList<FieldDef> versions = {number("VS-VirtualNumber", FieldType::Double, 0), number("VS-VersionNumber", FieldType::Integer, 0),
                                number("VS-StdPrice", FieldType::Double, 0)};
    for (int n = 1; n <= 4; ++n)
        versions.append(number(QStringLiteral("VS-PriceVs%1").arg(n), FieldType::Double, 0));
    for (int n = 1; n <= 4; ++n)
        versions.append(text(QStringLiteral("VS-TextVs%1").arg(n), 70));
    versions << number("VS-WhoQuoteNumber", FieldType::Double, 0) << number("VS-VersionDate", FieldType::Date, day)
             << number("VS-QualityNumber", FieldType::Long, 0) << memoField(QStringLiteral("VS-Comments"))
             << number("VS-WhoManageNumber", FieldType::Double, 0) << number("VS-Result", FieldType::Integer, 0)
             << text("Vs-Currency", 10);
    return {
        TableDef{QStringLiteral("ExtendedDataTable"), extended, {}},
        TableDef{QStringLiteral("Client"),
                 {text("CLI-Number", 15), text("CLI-Company", 50), text("CLI-Address", 250), text("CLI-ContactName", 75),
                  text("CLI-Telephone", 20), text("CLI-TeleFax", 20), text("CLI-Email", 40)},
                 {IndexDef{QStringLiteral("ClientIndex"), {QStringLiteral("CLI-Number")}, true, true}}},
        pair("ProjectKindTable", "ProjectKindNumber", "ProjectKindString", "ProjectKindIndex"),
        pair("WhoQuoteTable", "WhoQuoteNumber", "WhoQuoteString", "WhoQuoteIndex"),
        pair("WhoManageTable", "WhoManageNumber", "WhoManageString", "WhoManageIndex"),
        TableDef{QStringLiteral("Quotation"),
                 {text("QUO-ClientNumber", 15), text("QUO-QuotationNumber", 25), number("QUO-EstimatedPrice", FieldType::Double, 0),
                  number("QUO-BoundDate", FieldType::Date, day), number("QUO-DelayedDate", FieldType::Date, day),
                  number("QUO-ProjectKindNumber", FieldType::Double, 0), text("QUO-Title", 150),
                  number("QUO-StoredState", FieldType::Integer, 0), number("QUO-VirtualNumber", FieldType::Double, 0),
                  memoField(QStringLiteral("QUO-Comments")), text("QUO-Currency", 10),
                  number("QUO-LastQuoteNumber", FieldType::Double, 0), number("QUO-LastManageNumber", FieldType::Double, 0),
                  number("QUO-LastResult", FieldType::Integer, 0), number("QUO-LastAmount", FieldType::Double, 0),
                  text("QUO-LastCurrency", 10), text("QUO-FreeField", 10)},
                 {IndexDef{QStringLiteral("QuotationIndex"), {QStringLiteral("QUO-VirtualNumber")}, true, true}}},
        TableDef{QStringLiteral("VersionTable"), versions,
                 {IndexDef{QStringLiteral("VersionIndex"), {QStringLiteral("VS-VirtualNumber"), QStringLiteral("VS-VersionNumber")}, false, true}}},
    };
}

void CreateManagementDatabase(const QString &path)
{
    Database database = createFile(path, true);
    for (const TableDef &table : managementTables(dateSerial(QDate::currentDate())))
        database.createTable(table);
    database.close();
}

// --- Article databases -----------------------------------------------------------------

TableDef articleTable(const ArticleDatabaseKind &kind)
{
    TableDef table{QStringLiteral("Articles"),
                   {text("Description", 255), text("Reference", 50), text("Familly", 20), text("UserDefinedField", 20),
                    text("Supplier", 20), text("Unit", 10), text("Currencies", 3), number("SupplyKind", FieldType::Integer),
                    number("WorkTime", FieldType::Double), number("KindOfWork", FieldType::Integer),
                    number("HardPrice", FieldType::Double), number("PriceOff", FieldType::Double),
                    number("BaseDate", FieldType::Date), number("AlterDate", FieldType::Date), number("NbCol", FieldType::Integer),
                    number("NbRow", FieldType::Integer), number("RealDotWidth", FieldType::Integer),
                    number("RealDotHeight", FieldType::Integer), number("PrintedWidth", FieldType::Integer),
                    memoField(QStringLiteral("SpreadSheet")), memoField(QStringLiteral("Graphic")),
                    number("GraphicFormat", FieldType::Integer), memoField(QStringLiteral("DataTextString")),
                    text("LastUserInformation", 25)},
                   articleIndexes()};
    auto &f = table.fields;
    const FieldDef forced = number("SellingPriceForced", FieldType::Double, 0);
    if (kind.batiprix) {
        f << number("BatiPrixPrice", FieldType::Double, 0) << number("BatiPrixTime", FieldType::Double, 0);
    } else if (kind.forcedSellingPrice || kind.extended) {
        f << forced;
        if (kind.extended) {
            f << number("CoeffMT", FieldType::Double, 0) << number("CoeffWF", FieldType::Double, 0) << text("Comment", 255);
            for (int n = 1; n <= 60; ++n)
                f << number(QStringLiteral("Extended") + digits(n, 2), FieldType::Double, 0);
            for (int n = 1; n <= 5; ++n)
                f << text(QStringLiteral("Extend255Text") + digits(n, 2), 255);
            for (int n = 1; n <= 7; ++n)
                f << text(QStringLiteral("Extend50Text") + digits(n, 2), 50);
        }
    } else if (kind.isVirtual) {
        f << forced << number("DatabaseSourcePath", FieldType::Integer, 0) << text("DatabaseSourceName", 255);
    }
    return table;
}

QList<IndexDef> articleIndexes()
{
    const QString d = QStringLiteral("Description"), r = QStringLiteral("Reference"), s = QStringLiteral("Supplier"),
                  f = QStringLiteral("Familly"), u = QStringLiteral("UserDefinedField");
    return {plainIndex(QStringLiteral("IndexOnDescription"), {d, r, s, f, u}),
            plainIndex(QStringLiteral("IndexOnReference"), {r, d, s, f, u}),
            plainIndex(QStringLiteral("IndexOnSupplier"), {s, d, r, f, u}),
            plainIndex(QStringLiteral("IndexOnFamilly"), {f, d, r, s, u}),
            plainIndex(QStringLiteral("IndexOnUserDefinedKey"), {u, d, r, s, f})};
}

void CreateArticleDatabase(const QString &folder, const QString &fileName, bool &failed, bool jet3Format,
                           const ArticleDatabaseKind &kind, bool quiet)
{
    failed = false;
    const QString path = folder + fileName;
    Database database;
    try {
        database = createFile(path, jet3Format);
        database.createTable(articleTable(kind));
        if (kind.isVirtual)
            database.createTable({QStringLiteral("VirtualInfo"), {number("CreatingDate", FieldType::Double, 0)}, {}});
        if (kind.withHeader) {
            database.createTable(articleHeaderTable());
            if (!quiet)
                writeArticleHeaderRow(database);
        }
        if (kind.extended)
            writeExtendedCaptions(database);
    } catch (const Error &error) {
        failed = true;
        if (!quiet)
            showCreationError(4123, path, error);
    }
    database.close();
}

QString MonthNameOfTag(int month)
{
    static constexpr int kMonthMessages[] = {3649, 2834, 4597, 1203, 4551, 3659, 3657, 996, 5953, 5103, 5082, 1972};
    if (month < 1 || month > 12)
        return QStringLiteral("error");
    return msg(kMonthMessages[month - 1]);
}

// --- Group databases -----------------------------------------------------------------------

QList<TableDef> groupTables(bool batiprix)
{
    const Value groupName(msg(5040)), groupReference(msg(5041));
    auto withDefault = [](FieldDef field, const Value &value) {
        field.defaultValue = value;
        return field;
    };
    const QList<IndexDef> groupIndexes = {plainIndex(QStringLiteral("IndexOnGroupName"), {QStringLiteral("GroupName")}),
                                          plainIndex(QStringLiteral("IndexOnGroupReference"), {QStringLiteral("GroupReference")})};
    const QList<FieldDef> head = {withDefault(text("GroupName", 254), groupName), number("MasterGroupIndex", FieldType::Long),
                                  withDefault(text("GroupReference", 20), groupReference),
                                  withDefault(text("GroupUnit", 20), groupReference),
                                  number("GroupSellingPrice", FieldType::Double, 0), memoField(QStringLiteral("XtendedCalc"))};
    QList<FieldDef> groups = head;
    groups << memoField(QStringLiteral("WinWord")) << number("LockTheGroup", FieldType::Integer) << text("FreeOne", 10)
           << text("FreeTwo", 10);
    const Value empty(QString{});
    QList<FieldDef> articles = {number("ArticleOrder", FieldType::Integer, 0), withDefault(text("ArticleDescription", 255), empty),
                                withDefault(text("ArticleReference", 50), empty), withDefault(text("ArticleFamilly", 20), empty),
                                withDefault(text("ArticleSupplier", 20), empty), withDefault(text("ArticleUserField", 20), empty),
                                number("ArticleQuantity", FieldType::Double, 0), number("ArticlePath", FieldType::Byte, 0),
                                withDefault(text("ArticleDatabase", 40), empty), withDefault(text("ArticleFutureUse", 20), empty),
                                number("AuxGroupIndex", FieldType::Long, 0)};
    if (batiprix)
        articles << number("BatiPrixQuantity", FieldType::Double, 0);
    return {TableDef{QStringLiteral("Groups"), groups, groupIndexes},
            TableDef{QStringLiteral("TreeGroupsTable"), head, groupIndexes},
            TableDef{QStringLiteral("ArticlesInGroup"), articles,
                     {IndexDef{QStringLiteral("IndexOnArticleOrder"),
                               {QStringLiteral("AuxGroupIndex"), QStringLiteral("ArticleOrder")}, true, true}}}};
}

void CreateGroupDatabase(const QString &folder, const QString &fileName, bool &failed, bool jet3Format, bool batiprix)
{
    failed = false;
    const QString path = folder + fileName;
    Database database;
    try {
        database = createFile(path, jet3Format);
        for (const TableDef &table : groupTables(batiprix))
            database.createTable(table);
    } catch (const Error &error) {
        failed = true;
        showCreationError(4121, path, error);
    }
    database.close();
}

// --- Discount database ---------------------------------------------------------------------

QList<TableDef> discountTables()
{
    QList<FieldDef> discounts = {text("code_fab", 5), text("fampr", 10), text("libfamr", 40), text("libfamp", 40),
                                 number("MonthBefore", FieldType::Double), number("CurrentMonth", FieldType::Double)};
    for (int n = 0; n < 100; ++n)
        discounts << number(QStringLiteral("derogation") + digits(n, 3), FieldType::Double);
    return {TableDef{QStringLiteral("remises"), discounts,
                     {plainIndex(QStringLiteral("MainIndex"), {QStringLiteral("code_fab"), QStringLiteral("fampr")})}},
            TableDef{QStringLiteral("Header"),
                     {text("Origin", 50), text("SupplierCode", 20), text("SupplierName", 20), text("Comment", 255),
                      text("Free1", 255), text("Free2", 255), number("DataDate", FieldType::Double), number("Free3", FieldType::Double),
                      text("DatabaseType", 30), text("DatabaseName", 50), text("NumTarif", 50), text("NumCatalogue", 50),
                      number("ExpiryDate", FieldType::Double), text("Telephone", 30), text("Fax", 30), text("Adresse", 255),
                      text("code_fab", 5)},
                     {plainIndex(QStringLiteral("FABIndex"), {QStringLiteral("code_fab")}),
                      plainIndex(QStringLiteral("NAMEIndex"), {QStringLiteral("SupplierName")})}}};
}

void CreateDiscountDatabase(const QString &path)
{
    removeDatabase(path);
    Database database = createFile(path, true);
    for (const TableDef &table : discountTables())
        database.createTable(table);
    database.close();
}

} // namespace kz
