#pragma once

#include <net/morvat.pb.h>
#include "db/DataPacket.h"
#include "db/Params.h"
#include "rtl/Variant.h"

namespace net {

// The application server's values in their wire form and back. Every kind of
// variant keeps its kind and value: Empty and Null apart, integers of each
// width, currency to the ten-thousandth, dates with their time of day, blobs
// byte for byte, arrays with their lower bound. Texts travel as UTF-8, so a
// lone UTF-16 surrogate (which no database stores either) arrives as U+FFFD.
//
// The readers raise rtl::EDatabaseError "El servidor de aplicaciones envió
// datos no válidos: ..." for a message no writer makes (a field or parameter
// type out of range, rows that do not fill their width).
void writeValue(const rtl::Variant& value, morvat::net::Value& into);
rtl::Variant readValue(const morvat::net::Value& value);

void writePacket(const db::DataPacket& packet, morvat::net::Packet& into);
db::DataPacket readPacket(const morvat::net::Packet& packet);

void writeParams(const db::Params& params,
                 google::protobuf::RepeatedPtrField<morvat::net::Param>& into);
db::Params readParams(const google::protobuf::RepeatedPtrField<morvat::net::Param>& params);

}  // namespace net
