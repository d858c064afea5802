#pragma once

#include <QByteArray>

#include "db/DataPacket.h"

namespace db {

// The XML form of a data packet (UTF-8):
//
//   <dataPacket version="1">
//     <fields>
//       <field name="NOM_EMPL" attr="NOM_EMPL" type="string" size="25"
//              required="false" readOnly="false"/>
//     </fields>
//     <rows>
//       <row NOM_EMPL="Ana" FEC_INDI="43647" _null="TIP_DIAS"/>
//     </rows>
//   </dataPacket>
//
// `type` is fieldTypeName(); `attr` names the column's attribute in the
// rows: the field name when it is letters, digits and "_" starting with a
// letter, otherwise "_" and the column's position from 1. Every row carries
// an attribute per non-null column; `_null` lists the null columns (Null and
// Empty both save as null) and `_b64` the text columns written as base64 of
// their UTF-16 (little-endian) because they hold characters XML cannot
// carry. Texts are read back exactly as written, whatever the size. Values:
// integers in decimal; floats, currency and dates (the day count) in the
// shortest decimal form that reads back to the same double; booleans
// "true"/"false"; blobs base64. Columns of type Unknown or Variant cannot be
// saved.
//
// Both raise EDatabaseError: saving a column that cannot be saved or a value
// that does not fit its column; reading a malformed packet, with a message
// that names what was wrong (the line, the field, the offending value).
QByteArray dataPacketToXml(const DataPacket& packet);
DataPacket dataPacketFromXml(const QByteArray& xml);

}  // namespace db
