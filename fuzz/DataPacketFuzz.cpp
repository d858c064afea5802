// A data packet read from an XML file or a server answer, alone and into a
// client dataset.

#include "FuzzSupport.h"
#include "db/ClientDataSet.h"
#include "db/DataPacketXml.h"
#include "rtl/Exception.h"

namespace {

// A client dataset may refuse a packet (a structure it cannot build), but
// what it took it saves, and what it saves it takes back unchanged.
void throughDataSet(const QByteArray& xml)
{
    db::ClientDataSet first;
    try {
        first.loadFromXml(xml);
    } catch (const rtl::EDatabaseError&) {
        return;
    }
    const QByteArray saved = first.saveToXml();
    db::ClientDataSet second;
    second.loadFromXml(saved);
    fuzz::check(second.saveToXml() == saved, "a dataset's packet changes when loaded again",
                QString::fromUtf8(saved));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    throughDataSet(xml);
    db::DataPacket packet;
    try {
        packet = db::dataPacketFromXml(xml);
    } catch (const rtl::EDatabaseError&) {
        return 0;
    }
    // What was read saves, and saving what it reads back gives the same text.
    QByteArray saved;
    try {
        saved = db::dataPacketToXml(packet);
    } catch (const rtl::EDatabaseError& error) {
        fuzz::check(false, "a packet that was read cannot be saved", error.message());
    }
    const db::DataPacket reread = db::dataPacketFromXml(saved);
    fuzz::check(db::dataPacketToXml(reread) == saved, "saving a packet again changes it",
                QString::fromUtf8(saved));
    return 0;
}
