#pragma once
// Table definitions as the suite's code states them: fields in their order,
// with the engine's types, sizes and properties, and named indexes. The layer
// keeps this description inside each file (SQLite alone does not tell a Single
// from a Double, nor keep a Text size), so that a table's field list, count,
// types and sizes read back exactly as they were created.

#include "value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kz::db {

// The engine's type numbers, as stored code compares them.
enum class FieldType {
    Boolean = 1,
    Byte = 2,
    Integer = 3, // 16-bit
    Long = 4,    // 32-bit
    Currency = 5,
    Single = 6,
    Double = 7,
    Date = 8,
    Text = 10,
    LongBinary = 11,
    Memo = 12,
};

struct FieldDef
{
    QString name{};
    FieldType type = FieldType::Text;
    int size = 0;                 // characters, for Text; 0 otherwise
    bool required = false;        // Null refused
    bool allowZeroLength = true;  // Text and Memo: "" accepted
    Value defaultValue{};         // Null: no default
    int attributes = 0;           // kept as given

    // The engine number with which a Text or Memo field refuses to store
    // `text` (too long for its size, empty where no zero-length text is
    // allowed); 0 when it takes it.
    int refusalOfText(const QString &text) const;

    bool operator==(const FieldDef &) const = default;
};

struct IndexDef
{
    QString name{};
    QStringList fields{}; // ascending, one to five
    bool primary = false;
    bool unique = false;

    bool operator==(const IndexDef &) const = default;
};

struct TableDef
{
    QString name{};
    QList<FieldDef> fields{};
    QList<IndexDef> indexes{};

    // The position of a field, compared without regard to case; -1 when absent.
    int fieldIndex(QStringView fieldName) const;
    // Whether every field `index` names is a field of the table (a damaged
    // catalogue may name others).
    bool hasFieldsOf(const IndexDef &index) const;
};

// Shorthands for schema tables: text(name, size), number(name, type, default).
FieldDef textField(const QString &name, int size);
FieldDef memoField(const QString &name);
FieldDef numberField(const QString &name, FieldType type, Value defaultValue = 0);

// The format a file is created in. The original engine's "3.0" and "2.0"
// formats become format versions recorded in the file; both are stored alike.
enum class FormatVersion { Jet2 = 16, Jet3 = 32 };

// The locale the suite passes when it creates a database; accepted and
// recorded, the collation of the layer being the same for every locale.
inline constexpr char kGeneralLocale[] = ";LANGID=0x0409;CP=1252;COUNTRY=0";

} // namespace kz::db
