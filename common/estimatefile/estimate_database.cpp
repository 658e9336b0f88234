/*
 * Builds the databases that estimates live in: the full estimate and a smaller buffer that shares
 * its first three tables. estimateTables assembles the table definitions from the builders above
 * it; CreateEstimateDatabase creates the file and tables, then fills in the starting rows inside
 * one transaction. CreateBufferDatabase uses the same route without rows and adds numbered
 * placeholder lines of its own. BufferDatabaseIsUsable compares an existing file with field counts
 * and a field position that follow from the builders, so the fields' number and order matter
 * beyond this layout.
 */
#include "estimate_database.h"

#include "common/message_table.h"

namespace kz {

using namespace db;

namespace {

// Both codes have sixteen characters, the full width of WPRIndex and TaskIndex. kSecondTask is
// also the key of the two Minute rows that writeFullRows adds, so those lines belong to the task
// row with the same code.
constexpr char kFirstTask[] = "0100000000000000";
constexpr char kSecondTask[] = "0101000000000000";
// Rows 1 to 99 are created in CurrencyTable, HoursRates and SupplyKind. The numbered columns and
// options elsewhere run from 00 to 99 and do not use this constant.
constexpr int kNumberedRows = 99;
constexpr int kGlossaryImageRows = 100;

FieldDef text(const char *name, int size) { return textField(QString::fromLatin1(name), size); }
FieldDef memo(const char *name) { return memoField(QString::fromLatin1(name)); }
// Numeric fields get 0 as their default unless told otherwise, so a row inserted with only a few
// columns still has numbers in the rest.
FieldDef number(const char *name, FieldType type, Value defaultValue = 0)
{
    return numberField(QString::fromLatin1(name), type, defaultValue);
}
// Goes through numberField for its type argument, but with an empty Value in place of the usual
// default of 0.
FieldDef binary(const char *name) { return numberField(QString::fromLatin1(name), FieldType::LongBinary, Value()); }

// 5 becomes "05" and 42 stays "42", so numbered field names have equal length and sort in numeric
// order. This holds from 0 to 99; 100 would come out with three digits.
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The two flags are easy to swap in a call: primary comes first, then unique.
IndexDef index(const char *name, QStringList fields, bool primary, bool unique)
{
    return IndexDef{QString::fromLatin1(name), fields, primary, unique};
}

TableDef wordProcTable()
{
    TableDef table{QStringLiteral("WordProc"), {}, {}};
    // `f` refers to the table's own field list, so everything appended below lands in the table in
    // that order.
    auto &f = table.fields;
    f = {text("WPRIndex", 16), number("WPRPosOnScreen", FieldType::Integer), text("WPRLabel", 15), text("WPRUnit", 10),
         number("WPRQuantity", FieldType::Double), number("WPRPricePerUnit", FieldType::Double),
         number("WPRtotalPrice", FieldType::Double), number("WPRCoeff", FieldType::Single),
         number("WPRByTotal", FieldType::Boolean), number("WPRForcedMode", FieldType::Boolean),
         number("WPRForcedPricePerUnit", FieldType::Double), number("WPRForcedTotalPrice", FieldType::Double),
         number("WPRForcedCoeff", FieldType::Single), number("WPRDataIsWrong", FieldType::Boolean),
         number("WPRPRDataFromMinute", FieldType::Double), number("WPRIsAMinute", FieldType::Boolean),
         number("WPRSellingPricePerUnit", FieldType::Double), number("WPRSellingTotalPrice", FieldType::Double),
         number("WPRForcedSellingPricePerUnit", FieldType::Double), number("WPRForcedSellingTotalPrice", FieldType::Double),
         number("WPRInternalQuantity", FieldType::Double), text("WPRThirdLines", 240), memo("WPRDataMemo")};
    // Adds WPRHoursK00 to WPRHoursK99 as one block, followed by a second block for WPRSupplyK.
    // Merging the two loops would interleave the columns and change their positions.
    for (int kind = 0; kind < 100; ++kind)
        f.append(numberField(QStringLiteral("WPRHoursK") + twoDigits(kind), FieldType::Single, 0));
    for (int kind = 0; kind < 100; ++kind)
        f.append(numberField(QStringLiteral("WPRSupplyK") + twoDigits(kind), FieldType::Single, 0));
    f << number("WPRSellingPriceIsWrong", FieldType::Boolean) << text("WPRFullPath", 30)
      << number("WPRWholeMinuteIndex", FieldType::Double) << number("WPRLineInExcel", FieldType::Long)
      << number("WPRIsAnOption", FieldType::Integer) << number("WPRPVFromMinute", FieldType::Double);
    // Here text and value alternate: WPRBordText01, WPRBordValue01, WPRBordText02 and so on up to
    // 05.
    for (int n = 1; n <= 5; ++n) {
        f.append(textField(QStringLiteral("WPRBordText") + twoDigits(n), 40));
        f.append(numberField(QStringLiteral("WPRBordValue") + twoDigits(n), FieldType::Double, 0));
    }
    f << number("WPRTotalPVFromMinute", FieldType::Double) << number("WPRPVAfterCoeffs", FieldType::Double)
      << text("TheTaskOwner", 40);
    // These names carry a plain digit, TheAlternateQty1 to TheAlternateQty5, not the two digits
    // used above. They bring the table to 247 fields: 23 at the start, 200 for the kinds, then 6,
    // 10, 3 and 5. BufferDatabaseIsUsable asks for at least 246.
    for (int n = 1; n <= 5; ++n)
        f.append(numberField(QStringLiteral("TheAlternateQty%1").arg(n), FieldType::Double, 0));
    // Both indexes cover the same two fields in opposite order, one for access by task code and
    // one for access by screen position. Each is unique, so no two rows may share both code and
    // position.
    table.indexes = {index("MasterIndex", {"WPRIndex", "WPRPosOnScreen"}, true, true),
                     index("ScreenIndex", {"WPRPosOnScreen", "WPRIndex"}, false, true)};
    return table;
}

TableDef minuteTable()
{
    // Built separately because it is the one text field here whose allowZeroLength is switched
    // off: a line has to name its task.
    FieldDef taskIndex = text("TaskIndex", 16);
    taskIndex.allowZeroLength = false;
    TableDef table{QStringLiteral("Minute"), {}, {}};
    // The order matters: BufferDatabaseIsUsable reads the field at position 19, counted from 0,
    // and expects Reference there with a size of 50 or more. Factors such as CoeffOnPrice,
    // CoeffOnTime, KSPForSupply and KSPForTime default to 1 instead of 0, so a line written
    // without them is not multiplied down to nothing.
    table.fields = {taskIndex, number("LineNumber", FieldType::Long), text("Description", 250), text("Unit", 10),
                    number("Quantity", FieldType::Double), number("PricePerUnit", FieldType::Double),
                    number("LocalDouble", FieldType::Integer), number("SupplyKind", FieldType::Integer),
                    number("PriceOff", FieldType::Double), number("CoeffOnPrice", FieldType::Double, 1),
                    number("TotalSupply", FieldType::Double), number("TimePerUnit", FieldType::Double),
                    text("TimeUnit", 10), number("TimeKind", FieldType::Integer),
                    number("CoeffOnTime", FieldType::Double, 1), number("TotalTime", FieldType::Double),
                    number("TotalAmountForTime", FieldType::Double), number("TotalCost", FieldType::Double),
                    text("Supplier", 20), text("Reference", 50), text("Familly", 20), text("UserDefinedField", 20),
                    number("ArticleDate", FieldType::Double), number("AlterDate", FieldType::Double),
                    text("DatabaseSource", 40), text("FreeField", 10), number("KSPForSupply", FieldType::Single, 1),
                    number("KSPForTime", FieldType::Single, 1), number("LineSellingPrice", FieldType::Double),
                    number("IndexForWholeMinute", FieldType::Double), number("FreeDouble1", FieldType::Double),
                    number("FreeDouble2", FieldType::Double), text("EncodingFreeTextField", 10),
                    number("EncodingFreeNumField", FieldType::Double), text("FreeUSERTextField", 250),
                    memo("DataTextString")};
    // The 60 numbered fields follow 36 others and make 96, just enough for the check in
    // BufferDatabaseIsUsable, which wants more than 95. Dropping a single field would make a
    // freshly created buffer count as unusable.
    for (int n = 1; n <= 60; ++n)
        table.fields.append(numberField(QStringLiteral("FreeUSERNumField") + twoDigits(n), FieldType::Double, 0));
    // Unique but not primary: within a task each line number can occur once.
    table.indexes = {index("IndexOnTaskAndLine", {"TaskIndex", "LineNumber"}, false, true)};
    return table;
}

TableDef simpleTable(const char *name, QList<FieldDef> fields, QList<IndexDef> indexes = {})
{
    return TableDef{QString::fromLatin1(name), fields, indexes};
}

// The tables that a full estimate has and a buffer lacks. writeFullRows fills five of them, while
// the two management tables start without rows.
QList<TableDef> fullOnlyTables()
{
    QList<FieldDef> quotation = {text("QUO-ClientNumber", 15), text("QUO-QuotationNumber", 25), text("QUO-EstimatedPrice", 20),
                                 text("QUO-BoundDate", 20), text("QUO-BoundTime", 20), text("QUO-DelayedDate", 20),
                                 text("QUO-DelayedTime", 20), text("QUO-ProjectKindString", 50), text("QUO-Title", 150),
                                 number("QUO-StoredState", FieldType::Integer), number("QUO-VirtualNumber", FieldType::Double),
                                 memo("QUO-Comments"), text("QUO-Currency", 10), text("QUO-Database", 250),
                                 text("QUO-Company", 50), text("QUO-Contact", 75), text("QUO-Address", 250),
                                 text("QUO-Telephone", 20), text("QUO-Telefax", 20), text("QUO-Email", 40),
                                 text("QUO-WhoManageString", 50)};
    QList<FieldDef> versions = {number("VS-VersionNumber", FieldType::Integer), text("VS-StdPrice", 20)};
    // Two loops keep the four prices together ahead of the four texts, instead of pairing each
    // price with its text.
    for (int n = 1; n <= 4; ++n)
        versions.append(textField(QStringLiteral("VS-PriceVs%1").arg(n), 20));
    for (int n = 1; n <= 4; ++n)
        versions.append(textField(QStringLiteral("VS-TextVs%1").arg(n), 70));
    versions << text("VS-WhoQuoteString", 50) << text("VS-VersionDate", 20) << text("VS-VersionTime", 20)
             << text("VS-QualityNumber", 20) << memo("VS-Comments") << text("VS-WhoManageString", 50)
             << number("VS-Result", FieldType::Integer) << text("VS-Currency", 10);
    // The options tables have their label as primary key, with at most 40 characters. Each label
    // in defaultOptions, and likewise in defaultTextOptions, must therefore occur only once, or
    // filling a new estimate would fail.
    return {
        simpleTable("HoursRates",
                    {number("LineNumberHoursRates", FieldType::Integer), text("HoursRatesDescription", 50),
                     number("HoursRatesValue", FieldType::Double), text("HoursRatesUnit", 10),
                     number("HoursRatesMoney", FieldType::Integer), number("UnitPerHour", FieldType::Double),
                     number("HoursRatesInBasisDouble", FieldType::Double)},
                    {index("HoursRatesIndex", {"LineNumberHoursRates"}, true, true)}),
        simpleTable("SupplyKind", {number("LineNumberSupplyKind", FieldType::Integer), text("SupplyKindDescription", 50)},
                    {index("SupplyKindIndex", {"LineNumberSupplyKind"}, true, true)}),
        simpleTable("OptionsTable", {text("OptionLabel", 40), number("OptionValue", FieldType::Double)},
                    {index("OptionIndex", {"OptionLabel"}, true, true)}),
        simpleTable("OptionsTextTable", {text("OptionTextLabel", 40), text("OptionTextValue", 250)},
                    {index("OptionTextIndex", {"OptionTextLabel"}, true, true)}),
        simpleTable("EnvironTable", {binary("DataString"), number("CurrentSheet", FieldType::Integer)}),
        simpleTable("ManagementQuotationTable", quotation),
        simpleTable("ManagementVersionTable", versions, {index("ManagementVersionIndex", {"VS-VersionNumber"}, true, true)}),
    };
}

// The default options of a new estimate, in writing order.
QList<std::pair<QString, double>> defaultOptions()
{
    QList<std::pair<QString, double>> rows = {{"Envir_Mode", 0}, {"Recalc_Always", 0}, {"NotRecalc_Tree", -1},
                                              {"NotRefresh_Envir", -1}};
    // The hundred time factors, and the hundred supply factors after them, start at 1, which
    // leaves an amount unchanged when it is multiplied.
    for (int kind = 0; kind < 100; ++kind)
        rows.append({QStringLiteral("KForTime") + twoDigits(kind), 1});
    for (int kind = 0; kind < 100; ++kind)
        rows.append({QStringLiteral("KForSupply") + twoDigits(kind), 1});
    // Forced prices are compensated only where the user chose it in the
    // options: in a new estimate a typed price moves no other task's price.
    const std::pair<const char *, double> middle[] = {
        {"FCATBCompensated", 0}, {"Shared_RQtyInBord", 3}, {"GPVIsWrong", 0}, {"IWNPriceOff", 0}, {"Print_Word", 127},
        {"Envir_Word", 0}, {"Arrondi_Word", 0}, {"THEArbore", 0}, {"TVA_Double", 19.6}, {"Get_Color", 16777215},
        {"NoGet_Color", -2147483648.0}, {"Sh_Left_Margin", 0}, {"Sh_Top_Margin", 0}, {"Error_In_File", 0},
        {"WPR_Zoom_Status", 100}, {"MainUnforcedPrice", 0}, {"Not_PrecisionDisplayed", -1}, {"Path_One_Database", 0},
        {"Hudge_Minute_Mode", -1}, {"Sh_Low_Shift", 0}, {"Sh_Top_Shift", 0}, {"Image_Of_Envir_Cell", 0},
        {"VersionIdentifier", 603}, {"Coeffs_Are_AutoSet", 0}};
    for (const auto &[label, value] : middle)
        rows.append({QString::fromLatin1(label), value});
    // Eight levels, numbered 0 to 7, each get a size of 8, and the next loop gives each a type of
    // 0.
    for (int level = 0; level < 8; ++level)
        rows.append({QStringLiteral("Shared_SizeLevel_%1").arg(level), 8});
    for (int level = 0; level < 8; ++level)
        rows.append({QStringLiteral("Shared_TypeLevel_%1").arg(level), 0});
    for (const char *label : {"Shared_ForcedMinuteFlag", "Shared_CenterLogo", "Shared_FontFlag", "Genre_Word"})
        rows.append({QString::fromLatin1(label), 0});
    // Stands between two lists of zero options because its value is 2; adding it here keeps its
    // place in the writing order.
    rows.append({QStringLiteral("Write_The_PVs"), 2});
    for (const char *label : {"EHPrint_Word", "Shared_Start_Page", "Shared_Rounded_Minute", "NewData_Options"})
        rows.append({QString::fromLatin1(label), 0});
    return rows;
}

// The language in which amounts are written in words, from the language code
// of the message table.
QString languageOfLetters()
{
    // Trimming and upper case make " fr " count as "FR". A code without a case of its own, such as
    // "ES", and an empty one both end up as English.
    const QString code = msg(7078).trimmed().toUpper();
    if (code == QLatin1String("FR"))
        return QStringLiteral("Français (Standard)");
    if (code == QLatin1String("IT"))
        return QStringLiteral("Italiano");
    if (code == QLatin1String("DE"))
        return QStringLiteral("Deutsch");
    return QStringLiteral("English");
}

QList<std::pair<QString, QString>> defaultTextOptions()
{
    // An empty message falls back to "French", whereas languageOfLetters falls back to English;
    // the two defaults are independent of each other.
    const QString lastLanguage = msg(7002).trimmed();
    // The messages are looked up when the estimate is created and stored as text, so a later
    // change of language does not alter these rows. A value has to fit the 250 characters of
    // OptionTextValue.
    return {{"UserField_Short", msg(1454)},     {"UserField_Long", msg(1456)},   {"MasterMoneyIn", "EUR"},
            {"Double_Cur", "euro"},             {"Multiple_Cur", "euros"},       {"Double_Cent", "cent"},
            {"Multiple_Cent", "cents"},         {"Name_One_Database", ""},       {"FileName_ForReports", ""},
            {"DateTime_ForReports", ""},        {"Language_Of_Letters", languageOfLetters()},
            {"Shared_Top_Title", msg(2119)},
            {"Last_Language_Used", lastLanguage.isEmpty() ? QStringLiteral("French") : lastLanguage}};
}

void writeTaskRows(Database &database)
{
    Recordset tasks = database.openTable(QStringLiteral("WordProc"));
    tasks.setIndex(QStringLiteral("MasterIndex"));
    // The two starting tasks, given as data so that one loop can write both. The first has no
    // label or unit; the second is labelled "A", has WPRIsAMinute set and owns the Minute lines
    // written by writeFullRows.
    const struct { const char *code; int position; QString label, unit; bool isAMinute; } rows[] = {
        {kFirstTask, 0, QString(), QString(), false},
        {kSecondTask, 1, QStringLiteral("A"), msg(2411), true},
    };
    for (const auto &row : rows) {
        tasks.addNew();
        tasks.setValue(u"WPRIndex", QString::fromLatin1(row.code));
        tasks.setValue(u"WPRPosOnScreen", row.position);
        tasks.setValue(u"WPRLabel", row.label);
        tasks.setValue(u"WPRUnit", row.unit);
        tasks.setValue(u"WPRQuantity", 1);
        for (const char16_t *zero : {u"WPRPricePerUnit", u"WPRtotalPrice", u"WPRCoeff", u"WPRWholeMinuteIndex"})
            tasks.setValue(zero, 0);
        tasks.setValue(u"WPRIsAMinute", row.isAMinute);
        tasks.setValue(u"WPRByTotal", false);
        tasks.setValue(u"WPRForcedMode", false);
        // The table definition would give these fields 0. An empty Value is stored instead, so a
        // price that was never forced can be told apart from one forced to 0.
        for (const char16_t *empty : {u"WPRForcedPricePerUnit", u"WPRForcedTotalPrice", u"WPRForcedCoeff"})
            tasks.setValue(empty, Value());
        tasks.setValue(u"WPRThirdLines", QString());
        tasks.update();
    }
}

void writeFullRows(Database &database)
{
    // Two lines, numbered 0 and 1, under the second task. Their text columns are set to empty
    // strings, and the columns not named here take the table's defaults, for example 1 for
    // CoeffOnPrice.
    for (int line = 0; line <= 1; ++line)
        database.execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier,"
                                        " Reference, Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute)"
                                        " VALUES (?, ?, '', '', '', '', '', '', '', '', '', 0)"),
                         {QString::fromLatin1(kSecondTask), line});
    for (int n = 1; n <= kNumberedRows; ++n) {
        // The first currency is the euro with a rate of 1 in both directions. Rows 2 to 99 receive
        // only their number, so they exist as free slots without a description.
        if (n == 1)
            database.execute(QStringLiteral("INSERT INTO CurrencyTable (LineNumberDouble, MoneyDescription, KMoneyVersusBasis,"
                                            " KBasisVersusMoney) VALUES (1, 'EUR', 1, 1)"));
        else
            database.execute(QStringLiteral("INSERT INTO CurrencyTable (LineNumberDouble) VALUES (?)"), {n});
    }
    database.execute(QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 2)"), {QByteArray("")});
    // One loop serves both tables, which get the same row numbers 1 to 99 and otherwise only
    // default values.
    for (int n = 1; n <= kNumberedRows; ++n) {
        database.execute(QStringLiteral("INSERT INTO HoursRates (LineNumberHoursRates) VALUES (?)"), {n});
        database.execute(QStringLiteral("INSERT INTO SupplyKind (LineNumberSupplyKind) VALUES (?)"), {n});
    }
    // Inserts one row for each pair: 253 numeric options, made up of 4, 200, 24, 8, 8, 4, 1 and 4
    // in the order in which defaultOptions builds them.
    for (const auto &[label, value] : defaultOptions())
        database.execute(QStringLiteral("INSERT INTO OptionsTable (OptionLabel, OptionValue) VALUES (?, ?)"), {label, value});
    for (const auto &[label, value] : defaultTextOptions())
        database.execute(QStringLiteral("INSERT INTO OptionsTextTable (OptionTextLabel, OptionTextValue) VALUES (?, ?)"),
                         {label, value});
}

} // namespace

QList<TableDef> estimateTables(bool bufferOnly)
{
    // The line number gets an empty default instead of 0. It is the primary key, so each insert
    // has to supply it, as writeFullRows does.
    QList<FieldDef> currency = {number("LineNumberDouble", FieldType::Integer, Value()), text("MoneyDescription", 5),
                                number("KMoneyVersusBasis", FieldType::Double), number("KBasisVersusMoney", FieldType::Double)};
    QList<TableDef> tables = {wordProcTable(), minuteTable(),
                              simpleTable("CurrencyTable", currency, {index("CurrencyIndex", {"LineNumberDouble"}, true, true)})};
    // Buffer and estimate share the first three definitions, so a change to one of those tables
    // reaches both kinds of file.
    if (!bufferOnly)
        tables += fullOnlyTables();
    return tables;
}

void CreateEstimateDatabase(const QString &path, bool jet3Format, bool noRows, bool bufferOnly)
{
    // A blank path is ignored without an error, so a caller cannot tell from the return that no
    // file was made. Database errors, in contrast, are not caught here and go up to the caller.
    if (path.trimmed().isEmpty())
        return;
    Workspace &workspace = Workspace::defaultWorkspace();
    Database database = workspace.createDatabase(path, jet3Format ? FormatVersion::Jet3 : FormatVersion::Jet2);
    // All tables have to exist before the rows are written, because writeFullRows inserts into
    // several of them.
    for (const TableDef &table : estimateTables(bufferOnly))
        database.createTable(table);
    if (!noRows) {
        // One transaction: a new estimate's rows are written at once.
        TransactionGuard guard(workspace);
        writeTaskRows(database);
        // With bufferOnly set, the tables that writeFullRows fills are mostly absent, so only the
        // two task rows can be written.
        if (!bufferOnly)
            writeFullRows(database);
        // Any further starting rows must be written before this call to be part of the
        // transaction.
        guard.commit();
    }
    database.close();
}

void CreateBufferDatabase(const QString &path)
{
    // The flags ask for the Jet 3 format, no starting rows and only the three shared tables. The
    // file is closed again inside the call, which is why it is opened anew below.
    CreateEstimateDatabase(path, true, true, true);
    Database database = Workspace::defaultWorkspace().openDatabase(path);
    Recordset lines = database.openTable(QStringLiteral("Minute"));
    lines.setIndex(QStringLiteral("IndexOnTaskAndLine"));
    for (int line = 1; line <= kGlossaryImageRows; ++line) {
        lines.addNew();
        lines.setValue(u"TaskIndex", QStringLiteral("GLOSSARY-IMAGE-X"));
        lines.setValue(u"LineNumber", line);
        lines.update();
    }
    database.close();
}

// Tells whether an existing buffer file has the present layout by comparing field counts and one
// field size. It returns a plain yes or no and lets no database error through.
bool BufferDatabaseIsUsable(const QString &path)
{
    try {
        Database database = Workspace::defaultWorkspace().openDatabase(path);
        const TableDef tasks = database.tableDef(QStringLiteral("WordProc"));
        const TableDef lines = database.tableDef(QStringLiteral("Minute"));
        // The results are dropped: opening is itself the test, since a table that cannot be opened
        // throws and ends in the catch below.
        database.openTable(QStringLiteral("WordProc"));
        database.openTable(QStringLiteral("Minute"));
        // A file made by CreateBufferDatabase passes with 247 fields in WordProc, 96 in Minute and
        // a size of 50 for Reference at position 19. An older file with fewer fields or a narrower
        // Reference fails. The size is read last, so the index is only used once the count is
        // known to exceed 95.
        return tasks.fields.size() >= 246 && lines.fields.size() > 95 && lines.fields[19].size >= 50;
    } catch (const Error &) {
        // A missing file, a damaged one and a missing table all give the same answer as an
        // outdated layout.
        return false;
    }
}

} // namespace kz
