/*
 * Reads a plain-text table of layers and holds two things against it: the quoted includes of a
 * source tree and the architecture table of a README. LayerTable::parse fills the table line by
 * line and throws at the first malformed line, while the two checks collect their faults as
 * messages and go on. Both checks turn a path into a layer through layerOf. Checker carries the
 * state of one tree walk, the faults found and the allowances used, and can name the unused
 * allowances only after the last file.
 */
#include "layers/IncludeArrows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace layers {
namespace {

// The folders the build puts on every include path, after the including
// file's own folder.
const QStringList kIncludeRoots = {u"src"_s, u"include"_s};

// Throws in every case, so callers need no return after it and the code below them may rely on the
// check having passed.
[[noreturn]] void refuse(int lineNumber, const QString& what)
{
    throw std::invalid_argument(u"line %1: %2"_s.arg(lineNumber).arg(what).toStdString());
}

// The match is exact, case included. The pointer goes into the caller's list, so it holds only
// until that list changes.
const Layer* named(const QList<Layer>& layers, const QString& name)
{
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&name](const Layer& layer) { return layer.name == name; });
    return found == layers.end() ? nullptr : &*found;
}

// words[0] is the keyword itself: "layer db src/db rtl" gives the name db, the folder src/db and
// the arrows {rtl}. With three words the arrows stay empty.
void addLayer(LayerTable& table, const QStringList& words, int lineNumber)
{
    if (words.size() < 3)
        refuse(lineNumber, u"a layer needs a name and a folder"_s);
    if (named(table.layers, words[1]))
        refuse(lineNumber, u"layer %1 is named twice"_s.arg(words[1]));
    // cleanPath drops a trailing slash, so "src/db/" is kept as "src/db"; layerOf adds its own
    // slash and would match nothing with two.
    table.layers.append({words[1], QDir::cleanPath(words[2]), words.mid(3)});
}

// Takes the whole line, not its words, because the reason is free text with blanks.
void addAllowance(LayerTable& table, const QString& line, int lineNumber)
{
    // The second name is matched lazily and so ends at the first colon; later colons belong to the
    // reason. The reason is optional here only so that leaving it out gets its own message below.
    static const QRegularExpression form(uR"(^allow\s+(\S+)\s*->\s*(\S+?)\s*:\s*(.*\S)?\s*$)"_s);
    const QRegularExpressionMatch match = form.match(line);
    if (!match.hasMatch())
        refuse(lineNumber, u"an allowance reads: allow <layer> -> <layer>: <reason>"_s);
    if (match.captured(3).isEmpty())
        refuse(lineNumber, u"the allowance gives no reason"_s);
    table.allowances.append({match.captured(1), match.captured(2), match.captured(3)});
}

// Runs once all lines are read, so a layer may name one that is declared further down. The table
// keeps no line numbers, hence messages without one.
void checkNames(const LayerTable& table)
{
    for (const Layer& layer : table.layers) {
        for (const QString& to : layer.mayInclude) {
            if (!named(table.layers, to))
                throw std::invalid_argument(
                    u"layer %1 may include %2, which is no layer"_s.arg(layer.name, to)
                        .toStdString());
        }
    }
    for (const Allowance& allowance : table.allowances) {
        for (const QString& name : {allowance.from, allowance.to}) {
            if (!named(table.layers, name))
                throw std::invalid_argument(u"allowance %1 -> %2 names %3, which is no layer"_s
                                                .arg(allowance.from, allowance.to, name)
                                                .toStdString());
        }
    }
}

bool isCppFile(const QString& path)
{
    return path.endsWith(u".h"_s) || path.endsWith(u".cpp"_s);
}

// The included file as the compiler finds it, relative to the source root, or
// empty when it is nowhere.
QString resolved(const QDir& root, const QString& includer, const QString& spelled)
{
    // The first folder that holds the file wins. For src/db/A.cpp, "rtl/R.h" is tried as
    // src/db/rtl/R.h and then found as src/rtl/R.h.
    QStringList folders{QFileInfo(includer).path()};
    folders.append(kIncludeRoots);
    for (const QString& folder : folders) {
        // Folding ".." away lets layerOf compare real folders: src/db/../../notes/N.h becomes
        // notes/N.h, which is not under src/db.
        const QString candidate = QDir::cleanPath(folder + u'/' + spelled);
        if (QFileInfo(root.filePath(candidate)).isFile())
            return candidate;
    }
    return {};
}

// Meant for a single run: the faults and used allowances are never cleared, so a second run would
// repeat the first one's messages.
class Checker {
public:
    Checker(const QString& sourceRoot, const LayerTable& table) : m_root(sourceRoot), m_table(table)
    {
    }

    QStringList run()
    {
        QStringList files;
        QDirIterator it(m_root.filePath(u"src"_s), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = m_root.relativeFilePath(it.next());
            if (isCppFile(path))
                files.append(path);
        }
        // QDirIterator promises no order; sorting keeps the messages the same from one machine to
        // the next.
        files.sort();
        for (const QString& file : files)
            checkFile(file);
        for (const Allowance& allowance : m_table.allowances) {
            if (!m_usedAllowances.contains(allowance.from + u"->"_s + allowance.to))
                m_faults.append(u"allowance %1 -> %2 is used by no include; remove it"_s.arg(
                    allowance.from, allowance.to));
        }
        return m_faults;
    }

private:
    void checkFile(const QString& file)
    {
        const Layer* from = m_table.layerOf(file);
        // Without a layer there is nothing to compare with, so the file gives this one fault and
        // its includes are not looked at.
        if (!from) {
            m_faults.append(u"%1: the file is in no layer"_s.arg(file));
            return;
        }
        QFile source(m_root.filePath(file));
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
            m_faults.append(u"%1: cannot be read"_s.arg(file));
            return;
        }
        // Blanks around the # are accepted. Includes in angle brackets and lines that begin with
        // // do not match.
        static const QRegularExpression include(uR"re(^\s*#\s*include\s*"([^"]+)")re"_s);
        int lineNumber = 0;
        while (!source.atEnd()) {
            ++lineNumber;
            const QRegularExpressionMatch match =
                include.match(QString::fromUtf8(source.readLine()));
            if (match.hasMatch())
                checkInclude(u"%1:%2"_s.arg(file).arg(lineNumber), file, *from, match.captured(1));
        }
    }

    void checkInclude(const QString& where, const QString& file, const Layer& from,
                      const QString& spelled)
    {
        const QString target = resolved(m_root, file, spelled);
        if (target.isEmpty()) {
            m_faults.append(u"%1: %2 resolves to no file"_s.arg(where, spelled));
            return;
        }
        const Layer* to = m_table.layerOf(target);
        if (!to) {
            m_faults.append(u"%1: %2 is in no layer"_s.arg(where, spelled));
            return;
        }
        // Comparing addresses works because both pointers come from layerOf on the same table.
        // Only direct arrows count: vcl to db and db to rtl do not give vcl to rtl.
        if (to == &from || from.mayInclude.contains(to->name))
            return;
        // Asked last, so an allowance for an arrow the table already holds is never marked as used
        // and ends up reported.
        if (isAllowed(from, *to))
            return;
        m_faults.append(u"%1: %2 includes %3 (%4)"_s.arg(where, from.name, to->name, spelled));
    }

    bool isAllowed(const Layer& from, const Layer& to)
    {
        for (const Allowance& allowance : m_table.allowances) {
            if (allowance.from == from.name && allowance.to == to.name) {
                // The key must be built just as run() builds it, or used allowances would be
                // reported as unused.
                m_usedAllowances.insert(allowance.from + u"->"_s + allowance.to);
                return true;
            }
        }
        return false;
    }

    const QDir m_root;
    // Held by reference: the table must outlive the Checker.
    const LayerTable& m_table;
    QStringList m_faults;
    QSet<QString> m_usedAllowances;
};

}  // namespace

LayerTable LayerTable::parse(const QString& text)
{
    LayerTable table;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int lineNumber = static_cast<int>(i + 1);
        // Skipping empty lines here also guarantees that words[0] exists below.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        static const QRegularExpression blanks(uR"(\s+)"_s);
        const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        if (words[0] == u"layer"_s)
            addLayer(table, words, lineNumber);
        else if (words[0] == u"allow"_s)
            addAllowance(table, line, lineNumber);
        else
            refuse(lineNumber, u"expected a layer or an allowance: %1"_s.arg(line));
    }
    checkNames(table);
    return table;
}

// The added slash keeps src/db from claiming src/dbx/A.h. It also means that a folder is found
// only when written with its slash: "src/db/" is in src/db, "src/db" is not.
const Layer* LayerTable::layerOf(const QString& path) const
{
    const Layer* best = nullptr;
    for (const Layer& layer : layers) {
        const bool holds = path.startsWith(layer.folder + u'/');
        if (holds && (!best || layer.folder.size() > best->folder.size()))
            best = &layer;
    }
    return best;
}

QStringList checkIncludes(const QString& sourceRoot, const LayerTable& table)
{
    return Checker(sourceRoot, table).run();
}

QStringList checkArchitectureTable(const QString& readme, const LayerTable& table)
{
    // Only rows with a folder in backquotes and a lower-case layer name match, so the heading, the
    // dashes and rows with an empty layer cell are passed over.
    static const QRegularExpression row(
        uR"re(^\|\s*`([^`]+)`\s*\|\s*([a-z_]+)\s*\|\s*([^|]*)\|)re"_s);
    QStringList faults;
    QSet<QString> described;
    for (const QString& line : readme.split(u'\n')) {
        const QRegularExpressionMatch match = row.match(line);
        if (!match.hasMatch())
            continue;
        const QString folder = match.captured(1);
        const QString name = match.captured(2);
        const Layer* layer = table.layerOf(folder);
        if (!layer || layer->name != name) {
            faults.append(u"README: %1 is in layer %2, not %3"_s.arg(
                folder, layer ? layer->name : u"none"_s, name));
            // A misplaced row does not count as describing its layer, which may then be reported
            // again below as having no row.
            continue;
        }
        described.insert(name);
        const QString arrows = match.captured(3).trimmed();
        const QStringList listed =
            arrows == u"—"_s ? QStringList() : arrows.split(u", "_s, Qt::SkipEmptyParts);
        // Compared as sets: the order of the arrows in the README does not matter.
        if (QSet<QString>(listed.begin(), listed.end()) !=
            QSet<QString>(layer->mayInclude.begin(), layer->mayInclude.end())) {
            faults.append(u"README: %1 may include %2, not %3"_s.arg(
                folder, layer->mayInclude.isEmpty() ? u"—"_s : layer->mayInclude.join(u", "_s),
                arrows));
        }
    }
    for (const Layer& layer : table.layers) {
        if (!described.contains(layer.name))
            faults.append(u"README: layer %1 has no row"_s.arg(layer.name));
    }
    return faults;
}

}  // namespace layers
