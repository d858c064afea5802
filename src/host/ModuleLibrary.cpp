/*
 * Loads the module through QLibrary and forwards each call to it through function pointers
 * resolved once. The constructor either fills all of these pointers or throws, so the other
 * methods call them without a check. `m_loaded` pairs every module load with one unload: load()
 * sets it, unload() clears it, and the destructor releases the module's objects before the library
 * that holds their code.
 */
#include "host/ModuleLibrary.h"

#include <cstring>

#include "rtl/Exception.h"

namespace host {

namespace {

const MvOpChar* wide(const QString& text)
{
    return reinterpret_cast<const MvOpChar*>(text.utf16());
}

template <class Function>
Function resolved(QLibrary& library, const char* name)
{
    auto function = reinterpret_cast<Function>(library.resolve(name));
    if (!function) {
        throw rtl::Exception(QStringLiteral("El módulo %1 no exporta %2.")
                                 .arg(library.fileName(), QString::fromLatin1(name)));
    }
    return function;
}

}  // namespace

ModuleLibrary::ModuleLibrary(const QString& path) : m_library(path)
{
    if (!m_library.load()) {
        throw rtl::Exception(QStringLiteral("No se pudo cargar el módulo %1: %2")
                                 .arg(path, m_library.errorString()));
    }
    m_load = resolved<decltype(m_load)>(m_library, "MvOpLoadDllW");
    m_unload = resolved<decltype(m_unload)>(m_library, "MvOpUnLoadDll");
    m_resize = resolved<decltype(m_resize)>(m_library, "CambiarTamanoW");
    m_resizeHeight = resolved<decltype(m_resizeHeight)>(m_library, "CambiarAltura");
    m_lastError = resolved<decltype(m_lastError)>(m_library, "MvOpLastErrorW");
}

ModuleLibrary::~ModuleLibrary()
{
    if (m_unload)
        unload();
    m_library.unload();
}

MvOpHandle ModuleLibrary::load(const remote::SessionValues& session)
{
    // Set before the call, so that a load that fails halfway still passes the check in unload()
    // below.
    m_loaded = true;
    const MvOpHandle handle =
        m_load(0, wide(session.protocol), wide(session.alias), wide(session.server),
               wide(session.user), wide(session.password), wide(session.company),
               wide(session.parameters), wide(session.clientVersion));
    if (handle == 0) {
        // Read before unload(), because the module clears its last error when an unload begins.
        const QString reason = lastError();
        unload();
        throw rtl::Exception(reason);
    }
    return handle;
}

void ModuleLibrary::unload()
{
    if (!m_loaded)
        return;
    // Cleared first, so that a nested or later call returns at the check above.
    m_loaded = false;
    m_unload();
}

void ModuleLibrary::resize(int width, int height)
{
    // Named variables keep both blocks alive until the call returns; chars() only points into
    // them.
    const CountedText widthText(QString::number(width));
    const CountedText heightText(QString::number(height));
    m_resize(widthText.chars(), heightText.chars());
}

void ModuleLibrary::resizeHeight(int height)
{
    m_resizeHeight(height);
}

QString ModuleLibrary::lastError() const
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(m_lastError()));
}

// The text "640" takes 6 + 3 + 1 = 10 units. All start as zero and the last is not written again,
// so it ends the text.
CountedText::CountedText(const QString& text) : m_block(kHeaderUnits + text.size() + 1, 0)
{
    const std::uint16_t codePage = 1200;  // UTF-16
    const std::uint16_t elementSize = sizeof(MvOpChar);
    const std::int32_t referenceCount = -1;
    const auto length = static_cast<std::int32_t>(text.size());
    char* header = reinterpret_cast<char*>(m_block.data());
    // The fields lie at bytes 0, 2, 4 and 8, so the length ends at byte 12, exactly where the
    // characters start. The reader finds it by stepping back from them.
    std::memcpy(header, &codePage, 2);
    std::memcpy(header + 2, &elementSize, 2);
    std::memcpy(header + 4, &referenceCount, 4);
    std::memcpy(header + 8, &length, 4);
    std::memcpy(m_block.data() + kHeaderUnits, text.utf16(), text.size() * sizeof(MvOpChar));
}

const MvOpChar* CountedText::chars() const
{
    return m_block.data() + kHeaderUnits;
}

}  // namespace host
