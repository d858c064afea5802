// A data packet read from an XML file or a server answer.

#include "FuzzSupport.h"
#include "db/DataPacketXml.h"
#include "rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    db::DataPacket packet;
    try {
        packet = db::DataPacketFromXml(xml);
    } catch (const rtl::EDatabaseError&) {
        return 0;
    }
    // What was read saves, and saving what it reads back gives the same text.
    QByteArray saved;
    try {
        saved = db::DataPacketToXml(packet);
    } catch (const rtl::EDatabaseError& error) {
        fuzz::check(false, "a packet that was read cannot be saved", error.message());
    }
    const db::DataPacket reread = db::DataPacketFromXml(saved);
    fuzz::check(db::DataPacketToXml(reread) == saved, "saving a packet again changes it",
                QString::fromUtf8(saved));
    return 0;
}
