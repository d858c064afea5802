#pragma once

#include <QHash>
#include <QString>

namespace rtl {

// Read-only initialisation file of [sections] and key=value lines. Section
// and key names compare without regard to case; values keep their text
// (surrounding blanks trimmed). Lines starting with ';' or '#' are comments.
// A missing file reads as empty (every key takes its default), as the
// original platform's reader does; the file is read when the object is made.
// A file that exists but cannot be read raises EInOutError. Of a key repeated
// in a section the first value counts. Text is UTF-8, or Latin-1 when it is
// not valid UTF-8.
class IniFile {
public:
    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // The value read as StrToInt does; the default when it is missing or no integer.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool hasSection(const QString& section) const;

private:
    QString m_path;
    QHash<QString, QHash<QString, QString>> m_sections;  // case-folded names
};

// Where the workstation settings file "Textos.ini" lives on this system:
// $MORVAT_TEXTOS_INI, else $XDG_CONFIG_HOME/morvat/Textos.ini, else
// ~/.config/morvat/Textos.ini.
QString TextosIniPath();

}  // namespace rtl
