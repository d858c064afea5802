/*
 * Turns a prepared document into one binary stream and builds it back. The write() overloads and
 * Reader mirror each other value by value, so a change of order or integer width on one side must
 * be made on the other, with a new kVersion. Saving encodes the whole document in memory before
 * the file is written; loading stops with an exception at the first value that fails a check. Line
 * layout is not stored, only what a TextBlock is constructed from.
 */
#include "report/DocumentFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include "report/Document.h"
#include "report/SafeFile.h"
#include "rtl/Exception.h"

namespace report {

namespace {

// QDataStream writes big-endian by default, so these four letters are the first bytes of the file,
// in this order.
constexpr quint32 kMagic = 0x4D565250;  // "MVRP"
constexpr quint16 kVersion = 1;
// Fixed so that Qt's own encodings of QString, QColor, QImage and the like stay the same whichever
// later Qt writes or reads the file.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_4;
// These numbers are stored in files, so existing ones must keep their meaning.
enum class ItemKind : quint8 { Text = 0, Image = 1 };

void write(QDataStream& out, const TextBlock& block)
{
    // Sizes are cast to a fixed width because the type of size() varies with the platform and Qt
    // version, while count() reads exactly 32 bits.
    out << static_cast<quint32>(block.text().runs.size());
    for (const StyledRun& run : block.text().runs) {
        out << run.text << static_cast<quint8>(run.styles.toInt());
    }
    const FontSpec& font = block.font();
    out << font.family << static_cast<qint32>(font.pixelSize) << font.bold << font.italic
        << font.underline << font.color << static_cast<qint32>(block.alignment().toInt())
        << block.width() << block.wordWrap();
}

void write(QDataStream& out, const TextItem& item)
{
    // The kind goes first, since Reader::item() needs it to know which fields follow.
    out << static_cast<quint8>(ItemKind::Text) << item.objectName << static_cast<qint32>(item.line)
        << item.box << item.clip << item.textOrigin << item.fill;
    write(out, *item.text);
}

void write(QDataStream& out, const ImageItem& item)
{
    out << static_cast<quint8>(ItemKind::Image) << item.objectName << item.target << item.clip
        << item.image;
}

// Reads what the writers above wrote, failing on the first value a stream
// cannot give or a document cannot hold.
class Reader {
public:
    Reader(QDataStream& in, const QString& path) : m_in(in), m_path(path) {}

    Document document()
    {
        quint32 magic = 0;
        quint16 version = 0;
        m_in >> magic >> version;
        // The version must match exactly. A file too short for the header fails here too, as the
        // values that could not be read are 0.
        if (magic != kMagic || version != kVersion) {
            fail();
        }
        QString title;
        QSizeF paper;
        QMarginsF margins;
        m_in >> title >> paper >> margins;
        check(paper.width() > 0 && paper.height() > 0);
        // count() has already held this number against the bytes left, so a damaged count cannot
        // ask for an allocation far beyond the file's size.
        std::vector<DocumentPage> pages(count());
        for (DocumentPage& page : pages) {
            for (quint32 items = count(); items > 0; --items) {
                page.items.push_back(item());
            }
        }
        // Bytes left over after the last page mean that the counts and the content disagree, so
        // the file is refused.
        check(m_in.atEnd());
        return Document(title, paper, margins, std::move(pages));
    }

    [[noreturn]] void fail() const
    {
        throw rtl::EInOutError(
            QStringLiteral("El archivo \"%1\" no es un reporte guardado o está dañado.")
                .arg(QDir::toNativeSeparators(m_path)));
    }

private:
    void check(bool ok) const
    {
        // The stream keeps its first error, so one check covers all the reads before it. That is
        // why callers may read several values in a row and then call check(true).
        if (!ok || m_in.status() != QDataStream::Ok) {
            fail();
        }
    }

    // A count of what follows; each thing takes at least a byte, so a count
    // beyond the bytes left can only come from a damaged file.
    quint32 count()
    {
        quint32 value = 0;
        m_in >> value;
        // With 300 bytes left, a count of 5000 fails at once instead of looping over reads that
        // give nothing. A count of 0 passes and means an empty list.
        check(static_cast<qint64>(value) <= m_in.device()->bytesAvailable());
        return value;
    }

    PageItem item()
    {
        quint8 kind = 0;
        m_in >> kind;
        // Kinds above 1 are refused here, so whatever is not an image below is a text.
        check(kind <= static_cast<quint8>(ItemKind::Image));
        if (kind == static_cast<quint8>(ItemKind::Image)) {
            ImageItem image;
            m_in >> image.objectName >> image.target >> image.clip >> image.image;
            check(true);
            return image;
        }
        TextItem text;
        qint32 line = 0;
        m_in >> text.objectName >> line >> text.box >> text.clip >> text.textOrigin >> text.fill;
        text.line = line;
        // The text's own fields are not checked before this call; a failed read among them is
        // caught by the first check in block().
        text.text = block();
        return text;
    }

    std::shared_ptr<const TextBlock> block()
    {
        RichText rich;
        for (quint32 runs = count(); runs > 0; --runs) {
            StyledRun run;
            quint8 styles = 0;
            m_in >> run.text >> styles;
            run.styles = TextStyles::fromInt(styles);
            rich.runs.append(run);
        }
        FontSpec font;
        qint32 pixelSize = 0;
        qint32 alignment = 0;
        double width = 0.0;
        bool wordWrap = true;
        m_in >> font.family >> pixelSize >> font.bold >> font.italic >> font.underline >>
            font.color >> alignment >> width >> wordWrap;
        // Written as ranges that must hold, so a width that is not a number fails as well. The
        // check comes before the TextBlock is built, which would otherwise lay out text with a
        // damaged size.
        check(pixelSize > 0 && pixelSize <= 1000 && width >= 0.0 && width <= 100000.0);
        font.pixelSize = pixelSize;
        return std::make_shared<const TextBlock>(
            std::move(rich), font, Qt::Alignment::fromInt(alignment), width, wordWrap);
    }

    // Both members are references, so a Reader must not outlive the stream or the path;
    // loadDocument() uses it within a single expression.
    QDataStream& m_in;
    const QString& m_path;
};

}  // namespace

void saveDocument(const Document& document, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(kStreamVersion);
    // Same order as Reader::document() reads: mark, version, title, paper, margins, page count.
    out << kMagic << kVersion << document.title() << document.paperSizeMm() << document.marginsMm()
        << static_cast<quint32>(document.pageCount());
    for (int i = 0; i < document.pageCount(); ++i) {
        // Pages are asked for one at a time, and the local copy keeps the items alive while they
        // are written.
        const DocumentPage page = document.page(i);
        out << static_cast<quint32>(page.items.size());
        for (const PageItem& item : page.items) {
            std::visit([&](const auto& placed) { write(out, placed); }, item);
        }
    }
    // The target is first touched here, so an exception while a page is being laid out or encoded
    // leaves an earlier file at that path as it was.
    writeFileAtomically(path, bytes);
}

Document loadDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw rtl::EInOutError(QStringLiteral("No se pudo abrir el archivo \"%1\".")
                                   .arg(QDir::toNativeSeparators(path)));
    }
    QDataStream in(&file);
    in.setVersion(kStreamVersion);
    return Reader(in, path).document();
}

}  // namespace report
