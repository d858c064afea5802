#include "rtl/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <limits>

#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"

namespace rtl {

namespace {

QString nameKey(QStringView name)
{
    return name.trimmed().toString().toCaseFolded();
}

// Settings files are written by hand on workstations: UTF-8 when they are
// valid UTF-8, otherwise the Western single-byte text older editors save.
QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    return text;
}

}  // namespace

IniFile::IniFile(const QString& path) : m_path(path)
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se pudo leer el archivo de configuración %1: %2")
                              .arg(path, file.errorString()));
    const QString text = decode(file.readAll());
    QHash<QString, QString>* section = nullptr;
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const auto close = line.indexOf(u']');
            section = &m_sections[nameKey(line.mid(1, close < 0 ? -1 : close - 1))];
            continue;
        }
        const auto equals = line.indexOf(u'=');
        // Keys before the first section and lines without "=" belong to no key.
        if (section == nullptr || equals <= 0)
            continue;
        // The first of repeated keys wins, as the platform's reader finds it first.
        const QString name = nameKey(line.left(equals));
        if (!section->contains(name))
            section->insert(name, line.mid(equals + 1).trimmed().toString());
    }
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const auto found = m_sections.constFind(nameKey(section));
    if (found == m_sections.cend())
        return defaultValue;
    return found->value(nameKey(key), defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    std::int64_t value = 0;
    if (!TryStrToInt64(readString(section, key), value) ||
        value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(value);
}

bool IniFile::hasSection(const QString& section) const
{
    return m_sections.contains(nameKey(section));
}

QString TextosIniPath()
{
    const QString explicitPath = qEnvironmentVariable("MORVAT_TEXTOS_INI");
    if (!explicitPath.isEmpty())
        return explicitPath;
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/morvat/Textos.ini");
}

}  // namespace rtl
