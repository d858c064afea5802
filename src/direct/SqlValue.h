#pragma once

#include <QMetaType>
#include <QSqlField>
#include <QVariant>

#include "db/FieldType.h"
#include "direct/Driver.h"
#include "rtl/Variant.h"

// Conversion between the values of Qt SQL drivers and the platform's Variant,
// and the field type a driver's column becomes.
//
// Dates: with DateStorage::DayCount a date is the platform's day count held
// in a double column (the suite's schema on SQLite and PostgreSQL), so it is
// bound as a double; with DateStorage::Native it is bound as the server's
// date type. Reading accepts every form (day counts, Qt dates, the ISO texts
// SQLite keeps for dates written as text), so a column typed Date always
// comes back as a Variant of kind Date.
namespace direct {

// The field type of a driver's column type: Bool -> Boolean; 8/16/32/64-bit
// integers -> ShortInt/Byte, SmallInt/Word, Integer/LongWord, LargeInt
// (unsigned 64-bit too); float -> Single; double -> Float; QDate -> Date;
// QTime -> Time; QDateTime -> DateTime; QString and QChar -> String;
// QByteArray -> Blob; anything else, and an unknown type, -> Unknown.
db::FieldType fieldTypeOf(QMetaType type);

// The value of a column read as `type`: a null QVariant gives Null; a
// text-typed column gives its text (FixedChar without trailing blanks); a
// number column reads numbers, booleans and texts in the C locale (drivers
// write numbers with "."); a date column reads day counts, QDate, QTime,
// QDateTime and ISO 8601 texts; Blob reads bytes (a text as its UTF-8).
// Unknown and Variant keep the value's own kind (fromSqlValue(value)).
// Raises rtl::EConvertError naming the value when it does not read as the
// type (a text that is no number or date), and the Variant's EVariantTypeCast
// for a number outside the type's range.
rtl::Variant fromSqlValue(const QVariant& value, db::FieldType type);
// By the value's own Qt type (Empty never comes back: a null is Null).
rtl::Variant fromSqlValue(const QVariant& value);

// The value to bind for a parameter of `type` (Unknown: by the value's kind).
// Empty and Null give a null QVariant of the type's Qt type; integers,
// floats, currency, booleans, texts and blobs their Qt counterparts; a date
// the day count or a QDateTime by `dates`. The value is first converted to
// `type` with the Variant's rules (so "12" binds as 12 for an Integer) and
// raises their conversion errors. An array raises rtl::EDatabaseError. A
// lone surrogate in a text binds as U+FFFD.
QVariant toSqlValue(const rtl::Variant& value, db::FieldType type, DateStorage dates);

}  // namespace direct
