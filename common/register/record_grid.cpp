#include "record_grid.h"

#include "common/message_table.h"
#include "common/text_helpers.h"

#include "platform/db/database.h"
#include "platform/db/error.h"

namespace kz {

namespace {

constexpr int kData = 1, kCalcs = 2, kPrevious = 3;
constexpr int kPreviousColumns = 120;
constexpr int kLastRow = 150;
// Columns of sheet Data.
enum DataColumn { FieldName = 1, Kind, Caption, ValueColumn, VarName, VarFormat, VarSeries, Display, Record, Position, Number };
constexpr int kShown = -1, kHidden = -2;
constexpr int kDefinitionRows = 105;
constexpr int kLocalValueRows = 91;

const QString kDefinitionFields = QStringLiteral(
    "FieldName, VarName, HeadName, VarFormat, VarSeries, ColPosition, ColWordWrap, ColWidth, ColAlignment, ColTotal, "
    "ColFuture, VarFuture");

int kindMessage(int number)
{
    return number <= 50 ? 7620 : number <= 75 ? 7621 : number <= 85 ? 7622 : 7623;
}

int textLength(int number)
{
    return number <= 75 ? 10 : number <= 85 ? 50 : 255;
}

// The slot of definition row `row` (1 to 105).
int slotOfRow(int row)
{
    return row <= 91 ? row + 14 : row - 91;
}

QString text(const db::RowValues &row, int column)
{
    const db::Value value = row.value(column);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

std::optional<ColumnDefinitions> readColumnDefinitions(db::Database &database, const QString &table)
{
    if (!database.hasTable(table))
        return std::nullopt;
    ColumnDefinitions definitions;
    int row = 0;
    database.readRows(QStringLiteral("SELECT ") + kDefinitionFields + QStringLiteral(" FROM ") + table, {},
                      [&](const db::RowValues &values) {
                          if (++row > kDefinitionRows)
                              return;
                          ColumnDefinition &d = definitions[size_t(slotOfRow(row))];
                          d.fieldName = text(values, 0);
                          d.varName = text(values, 1);
                          d.headName = text(values, 2);
                          d.varFormat = text(values, 3);
                          d.varSeries = text(values, 4);
                          d.positionRead = !values.value(5).isNull();
                          d.colPosition = int(values.number(5));
                          d.colWordWrap = values.number(6) != 0;
                          d.colWidth = qint32(values.number(7));
                          d.colAlignment = int(values.number(8));
                          d.colTotal = int(values.number(9));
                          d.colFuture = qint32(values.number(10));
                          d.varFutureText = text(values, 11);
                          d.futureFirst = d.varFutureText.left(1).toUpper() != QLatin1String("N");
                          d.futureSecond = d.varFutureText.mid(1, 1).toUpper() != QLatin1String("N");
                      });
    return definitions;
}

void writeLocalColumnDefinitions(db::Workspace &workspace, db::Database &estimate, const ColumnDefinitions &definitions)
{
    db::TransactionGuard transaction(workspace);
    if (!estimate.hasTable(QStringLiteral("LocalColNames")))
        estimate.createTable({QStringLiteral("LocalColNames"),
                              {db::textField(QStringLiteral("FieldName"), 20), db::textField(QStringLiteral("VarName"), 30),
                               db::textField(QStringLiteral("HeadName"), 40), db::textField(QStringLiteral("VarFormat"), 40),
                               db::textField(QStringLiteral("VarSeries"), 255),
                               db::numberField(QStringLiteral("ColPosition"), db::FieldType::Integer, 0),
                               db::numberField(QStringLiteral("ColWordWrap"), db::FieldType::Boolean, 0),
                               db::numberField(QStringLiteral("ColWidth"), db::FieldType::Long, 0),
                               db::numberField(QStringLiteral("ColAlignment"), db::FieldType::Integer, 0),
                               db::numberField(QStringLiteral("ColTotal"), db::FieldType::Integer, 0),
                               db::numberField(QStringLiteral("ColFuture"), db::FieldType::Long, 0),
                               db::textField(QStringLiteral("VarFuture"), 255)},
                              {}});
    estimate.execute(QStringLiteral("DELETE FROM LocalColNames"));
    for (int row = 1; row <= kDefinitionRows; ++row) {
        const ColumnDefinition &d = definitions[size_t(slotOfRow(row))];
        const QString future = QString(d.futureFirst ? QLatin1Char('Y') : QLatin1Char('N')) +
                               QString(d.futureSecond ? QLatin1Char('Y') : QLatin1Char('N'));
        estimate.execute(QStringLiteral("INSERT INTO LocalColNames (") + kDefinitionFields +
                             QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {d.fieldName.left(20), d.varName.left(30), d.headName.left(40), d.varFormat.left(40), d.varSeries.left(255),
                          d.colPosition, d.colWordWrap, d.colWidth, d.colAlignment, d.colTotal, d.colFuture, future});
    }
    transaction.commit();
}

std::optional<VariableValues> readLocalValues(db::Database &estimate)
{
    if (!estimate.hasTable(QStringLiteral("LocalValues")))
        return std::nullopt;
    VariableValues values;
    int row = 0;
    estimate.readRows(QStringLiteral("SELECT ValNumber, ValText FROM LocalValues"), {}, [&](const db::RowValues &read) {
        ++row;
        if (row <= 50)
            values.numbers[size_t(row)] = read.number(0);
        else if (row <= kVariables)
            values.texts[size_t(row)] = text(read, 1);
    });
    return values;
}

VariableValues registerValues(reg::ManagementRegister &reg, double virtualNumber)
{
    VariableValues values;
    db::Recordset row = reg.database().openRecordset(QStringLiteral("SELECT * FROM Quotation WHERE [QUO-VirtualNumber] = ?"),
                                                      {virtualNumber}, db::RecordsetType::Snapshot);
    if (row.eof())
        return values;
    for (int n = 1; n <= kVariables && 16 + n < row.fieldCount(); ++n) {
        const db::Value value = row.value(16 + n);
        if (n <= 50)
            values.numbers[size_t(n)] = value.isNull() ? 0 : value.toDouble();
        else
            values.texts[size_t(n)] = value.isNull() ? QString() : value.toString();
    }
    return values;
}

// --- The grid ------------------------------------------------------------------------------

RecordGrid::RecordGrid()
{
    m_book.insertSheets(2, 2);
    m_book.setSheetName(kData, QStringLiteral("Data"));
    m_book.setSheetName(kCalcs, QStringLiteral("Calcs"));
    m_book.setSheetName(3, QStringLiteral("Previous"));
}

void RecordGrid::build(const ColumnDefinitions &definitions, const VariableValues &values, const QStringList &environmentNames,
                       const QStringList &environmentValues)
{
    m_book.setText(kData, 1, Caption, msg(4966));
    m_book.setText(kData, 1, ValueColumn, msg(6637));
    m_book.setText(kData, 1, VarName, msg(7626));
    for (int n = 1; n <= kVariables; ++n) {
        const ColumnDefinition &d = definitions[size_t(n + 14)];
        const int r = d.positionRead ? d.colPosition + 1 : n + 1;
        if (r < 2 || r > kLastRow)
            continue;
        m_book.setText(kData, r, FieldName, d.fieldName);
        m_book.setText(kData, r, Kind, msg(kindMessage(n)));
        if (n <= 50) {
            m_book.setText(kData, r, VarFormat, d.varFormat);
            m_book.setNumber(kData, r, ValueColumn, values.numbers[size_t(n)]);
        } else {
            m_book.setText(kData, r, ValueColumn, values.texts[size_t(n)]);
        }
        const bool computed = d.varSeries.startsWith(QLatin1Char('='));
        m_book.setText(kData, r, Caption, d.headName);
        m_book.setText(kData, r, VarName, d.varName);
        m_book.setText(kData, r, VarSeries, computed ? QString() : d.varSeries);
        const QString dataCell = QStringLiteral("Data!D%1").arg(r);
        int display = kHidden;
        if (!d.headName.trimmed().isEmpty() && d.varName.trimmed().isEmpty()) {
            display = kShown;
            if (computed && d.colPosition >= 1) {
                m_book.setFormula(kCalcs, 2, d.colPosition, d.varSeries.mid(1).trimmed().left(255));
                m_book.setFormula(kData, r, ValueColumn, QStringLiteral("Calcs!") + ColumnLetters(d.colPosition) + QLatin1Char('2'));
            } else {
                if (d.colPosition >= 1)
                    m_book.setFormula(kCalcs, 2, d.colPosition, dataCell);
                m_book.setText(kData, r, Record, QStringLiteral("RECORD"));
            }
        } else {
            if (d.colPosition >= 1)
                m_book.setFormula(kCalcs, 2, d.colPosition, dataCell);
            if (!d.varName.trimmed().isEmpty())
                m_book.setText(kData, r, Record, QStringLiteral("RECORD"));
        }
        const QString future = d.varFutureText.trimmed().toUpper();
        if (future == QLatin1String("YY") || future == QLatin1String("NY"))
            display = kShown;
        else if (future == QLatin1String("NN") || future == QLatin1String("YN"))
            display = kHidden;
        m_book.setNumber(kData, r, Display, display);
        m_book.setNumber(kData, r, Position, d.colPosition);
        m_book.setNumber(kData, r, Number, n);
    }
    for (int n = 1; n <= kVariables; ++n) {
        const ColumnDefinition &d = definitions[size_t(n + 14)];
        m_variableColumns[size_t(n)] = d.positionRead && d.colPosition + 1 >= 2 && d.colPosition + 1 <= kLastRow
                                           ? d.colPosition
                                           : 0;
    }
    for (int slot = 1; slot <= kStandardSlots; ++slot)
        m_standardColumns[size_t(slot)] = std::max(0, definitions[size_t(slot)].colPosition);
    // The estimate's environment variables feed the rows that name them.
    for (int i = 0; i < environmentNames.size(); ++i) {
        const QString name = environmentNames[i].trimmed().toUpper();
        if (name.isEmpty())
            continue;
        for (int r = 2; r <= kLastRow; ++r) {
            if (m_book.text(kData, r, VarName).trimmed().toUpper() != name)
                continue;
            const QString value = environmentValues.value(i).trimmed();
            if (value.startsWith(QLatin1Char('"'))) {
                QString inner = value.mid(1).trimmed();
                if (inner.size() > 1 && inner.endsWith(QLatin1Char('"')))
                    inner.chop(1);
                m_book.setText(kData, r, ValueColumn, inner);
            } else if (const std::optional<double> number = reg::readPrice(value.isEmpty() ? QStringLiteral("0") : value)) {
                m_book.setNumber(kData, r, ValueColumn, *number);
            } else {
                m_book.setText(kData, r, ValueColumn, QString());
            }
            break;
        }
    }
    m_book.recalcAll();
}

bool RecordGrid::hasRecordedRows() const
{
    for (int r = 2; r <= kLastRow; ++r)
        if (m_book.text(kData, r, Record) == QLatin1String("RECORD"))
            return true;
    return false;
}

QList<RecordGrid::Row> RecordGrid::rows() const
{
    QList<Row> rows;
    for (int r = 2; r <= kLastRow; ++r) {
        const int display = int(m_book.number(kData, r, Display));
        if (display != kShown && display != kHidden)
            continue;
        Row row;
        row.row = r;
        row.number = int(m_book.number(kData, r, Number));
        row.kind = m_book.text(kData, r, Kind);
        row.caption = m_book.text(kData, r, Caption);
        row.value = m_book.text(kData, r, ValueColumn);
        const bool fed = !m_book.text(kData, r, VarName).trimmed().isEmpty();
        row.computed = !fed && m_book.hasFormula(kData, r, ValueColumn);
        row.typed = !fed && !row.computed && !row.caption.trimmed().isEmpty();
        row.hidden = display == kHidden;
        const QString series = m_book.text(kData, r, VarSeries);
        if (row.typed && series.indexOf(QLatin1Char(';')) >= 1) {
            QStringList pieces = series.split(QLatin1Char(';'));
            if (series.endsWith(QLatin1Char(';')))
                pieces.removeLast();
            for (QString &piece : pieces)
                piece = piece.trimmed();
            row.valueList = pieces;
        }
        rows << row;
    }
    return rows;
}

bool RecordGrid::type(int row, const QString &typed)
{
    for (const Row &candidate : rows()) {
        if (candidate.row != row)
            continue;
        if (!candidate.typed)
            return false;
        if (candidate.number <= 50) {
            const std::optional<double> number = reg::readPrice(typed);
            if (!number)
                return false;
            m_book.setNumber(kData, row, ValueColumn, *number);
        } else {
            m_book.setText(kData, row, ValueColumn, typed.left(textLength(candidate.number)));
        }
        m_book.recalc();
        return true;
    }
    return false;
}

void RecordGrid::fillStandard(const StandardValues &values)
{
    for (int slot = 1; slot <= kStandardSlots; ++slot) {
        const int column = m_standardColumns[size_t(slot)];
        if (column < 1)
            continue;
        const QVariant &value = values.bySlot[size_t(slot)];
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int)
            m_book.setNumber(kCalcs, 2, column, value.toDouble());
        else
            m_book.setText(kCalcs, 2, column, value.toString());
    }
    m_book.recalc();
}

void RecordGrid::fillPrevious(const std::vector<db::Value> *statement)
{
    for (int column = 1; column <= kPreviousColumns; ++column)
        m_book.setNumber(kPrevious, 2, column, 0);
    if (statement) {
        const auto field = [statement](int ordinal) {
            return ordinal < int(statement->size()) ? (*statement)[size_t(ordinal)] : db::Value();
        };
        const auto put = [this](int column, const db::Value &value, bool number) {
            if (column < 1)
                return;
            if (number)
                m_book.setNumber(kPrevious, 2, column, value.isNull() ? 0.0 : value.toDouble());
            else
                m_book.setText(kPrevious, 2, column, value.isNull() ? QString() : value.toString());
        };
        // The quotation's own fields behind the standard columns (the company
        // is the client's, not the quotation's: it has none).
        constexpr struct
        {
            int slot, ordinal;
            bool number;
        } kStandardFields[] = {{1, 8, true},   {2, 0, false},   {4, 1, false}, {5, 6, false},  {6, 4, true},
                               {7, 14, true},  {8, 15, false},  {11, 5, true}, {12, 11, true}, {13, 12, true},
                               {14, 2, true}};
        for (const auto &f : kStandardFields)
            put(m_standardColumns[size_t(f.slot)], field(f.ordinal), f.number);
        // The result and the state as the grid shows them.
        if (const int column = m_standardColumns[9]; column >= 1) {
            const db::Value result = field(13);
            const int code = result.isNull() ? 0 : int(result.toDouble());
            if (code >= 0 && code <= 2)
                m_book.setText(kPrevious, 2, column, msg(code == 0 ? 2348 : code == 1 ? 2969 : 5287));
            else
                put(column, result, true);
        }
        if (const int column = m_standardColumns[10]; column >= 1) {
            const double state = field(7).isNull() ? 0 : field(7).toDouble();
            m_book.setText(kPrevious, 2, column,
                           state < 1      ? msg(5031)
                           : state < 2    ? msg(3648)
                           : state <= 9998 ? reg::versionLetters(int(state) - 2)
                                           : msg(1134));
        }
        for (int n = 1; n <= kVariables; ++n)
            put(m_variableColumns[size_t(n)], field(16 + n), n <= 50);
    }
    m_book.recalc();
}

QList<reg::ExtendedValue> RecordGrid::recordedValues() const
{
    return valuesOfRows(true);
}

QList<reg::ExtendedValue> RecordGrid::shownValues() const
{
    return valuesOfRows(false);
}

QList<reg::ExtendedValue> RecordGrid::valuesOfRows(bool recordedOnly) const
{
    QList<reg::ExtendedValue> values;
    for (int r = 2; r <= kLastRow; ++r) {
        if (recordedOnly
            && (m_book.text(kData, r, Record) != QLatin1String("RECORD") || m_book.number(kData, r, Position) <= 0))
            continue;
        const int n = int(m_book.number(kData, r, Number));
        if (n < 1 || n > kVariables)
            continue;
        if (n <= 50)
            values << reg::ExtendedValue{n, m_book.number(kData, r, ValueColumn)};
        else
            values << reg::ExtendedValue{n, m_book.text(kData, r, ValueColumn).left(textLength(n)).trimmed()};
    }
    return values;
}

void RecordGrid::storeLocalValues(db::Workspace &workspace, db::Database &estimate, const ColumnDefinitions &definitions) const
{
    db::TransactionGuard transaction(workspace);
    if (!estimate.hasTable(QStringLiteral("LocalValues"))) {
        db::FieldDef text = db::textField(QStringLiteral("ValText"), 255);
        text.defaultValue = QString();
        estimate.createTable({QStringLiteral("LocalValues"),
                              {db::numberField(QStringLiteral("ValNumber"), db::FieldType::Double, 0), text},
                              {}});
    }
    std::array<double, kLocalValueRows + 1> numbers{};
    std::array<QString, kLocalValueRows + 1> texts{};
    int row = 0;
    estimate.readRows(QStringLiteral("SELECT ValNumber, ValText FROM LocalValues"), {}, [&](const db::RowValues &read) {
        if (++row <= kLocalValueRows) {
            numbers[size_t(row)] = read.number(0);
            texts[size_t(row)] = read.value(1).isNull() ? QString() : read.value(1).toString();
        }
    });
    for (int n = 1; n <= kLocalValueRows; ++n) {
        const ColumnDefinition &d = definitions[size_t(n + 14)];
        if (d.colPosition < 1 || d.varSeries.startsWith(QLatin1Char('=')) || !d.varName.trimmed().isEmpty() || d.colPosition + 1 > kLastRow)
            continue;
        if (n <= 50)
            numbers[size_t(n)] = m_book.number(kData, d.colPosition + 1, ValueColumn);
        else
            texts[size_t(n)] = m_book.text(kData, d.colPosition + 1, ValueColumn).left(255);
    }
    estimate.execute(QStringLiteral("DELETE FROM LocalValues"));
    for (int n = 1; n <= kLocalValueRows; ++n)
        estimate.execute(QStringLiteral("INSERT INTO LocalValues (ValNumber, ValText) VALUES (?, ?)"),
                         {numbers[size_t(n)], texts[size_t(n)]});
    transaction.commit();
}

} // namespace kz
