#pragma once

#include <QLibrary>
#include <QString>

#include <cstdint>

#include "DIzArudo.h"
#include "remote/SessionValues.h"

namespace host {

// The module library, loaded with QLibrary and driven through its C
// interface ("W" flavour). Every call is made on the UI thread.
class ModuleLibrary {
public:
    // Loads the library and resolves its entry points. Raises rtl::Exception
    // when it cannot be loaded or lacks one of them.
    explicit ModuleLibrary(const QString& path);
    // Unloads the module's objects (when still loaded) and then the library.
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // The module's load: answers its window id. Raises rtl::Exception with
    // the module's message when the load fails; the module's objects created
    // before the failure are unloaded again.
    MvOpHandle load(const remote::SessionValues& session);
    // The module's unload; harmless when nothing is loaded.
    void unload();
    // The frame's new size, as the counted texts of CambiarTamanoW.
    void resize(int width, int height);
    // The frame's new height.
    void resizeHeight(int height);
    // The module's last error (empty after a call that succeeded).
    QString lastError() const;

private:
    QLibrary m_library;
    decltype(&MvOpLoadDllW) m_load = nullptr;
    decltype(&MvOpUnLoadDll) m_unload = nullptr;
    decltype(&CambiarTamanoW) m_resize = nullptr;
    decltype(&CambiarAltura) m_resizeHeight = nullptr;
    decltype(&MvOpLastErrorW) m_lastError = nullptr;
    bool m_loaded = false;
};

// A text in the host framework's reference-counted form that CambiarTamanoW
// reads: code page, element size, reference count (-1: a constant) and
// length before the characters, a zero after them.
class CountedText {
public:
    explicit CountedText(const QString& text);
    const MvOpChar* chars() const;

private:
    static constexpr std::size_t kHeaderUnits = 6;  // 12 bytes of header
    std::basic_string<MvOpChar> m_block;
};

}  // namespace host
