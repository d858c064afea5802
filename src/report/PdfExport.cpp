#include "report/PdfExport.h"

#include <QIODevice>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <exception>
#include <functional>
#include <utility>

#include "report/Document.h"
#include "report/PagePainter.h"
#include "report/PdfInfo.h"
#include "report/SafeFile.h"

namespace report {

namespace {

using PdfOutput = std::function<void(const QByteArray&)>;

// Hands what the PDF writer produces on in pieces of a fixed size, keeping
// only the last bytes, where the trailer that the document information
// update refers to lies. A piece that cannot be handed on is kept as the
// failure (an exception must not cross Qt's writer) and nothing is taken
// after it.
class PdfStream final : public QIODevice {
public:
    explicit PdfStream(PdfOutput output) : m_output(std::move(output))
    {
        open(QIODevice::WriteOnly);
    }

    bool isSequential() const override { return true; }
    bool failed() const { return static_cast<bool>(m_failure); }

    // Hands on what is left, then the update, or raises the failure.
    void finish(const PdfDocumentInfo& info)
    {
        handOn();
        if (!m_failure) {
            m_pending = documentInfoUpdate(m_tail, m_written, info);
            handOn();
        }
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_failure) {
            return -1;
        }
        m_pending.append(data, length);
        m_written += length;
        if (m_pending.size() >= kPiece) {
            handOn();
        }
        return m_failure ? -1 : length;
    }

private:
    static constexpr qsizetype kPiece = 64 * 1024;
    static constexpr qsizetype kTail = 4096;  // a trailer is a few lines

    void handOn()
    {
        if (m_pending.isEmpty() || m_failure) {
            return;
        }
        try {
            m_output(m_pending);
        } catch (...) {
            m_failure = std::current_exception();
        }
        m_tail = (m_tail + m_pending).right(kTail);
        m_pending.resize(0);
    }

    PdfOutput m_output;
    QByteArray m_pending;
    QByteArray m_tail;
    qint64 m_written = 0;
    std::exception_ptr m_failure;
};

void writePdf(const Document& document, const PdfOptions& options, PdfOutput output)
{
    PdfStream stream(std::move(output));
    {
        QPdfWriter writer(&stream);
        writer.setResolution(options.resolution);
        writer.setTitle(document.title());
        writer.setCreator(options.creator);
        // The pages draw their own margins: the whole sheet is the drawing area.
        QPageLayout layout = document.pageLayout();
        layout.setMinimumMargins({});
        layout.setMargins({});
        writer.setPageLayout(layout);
        QPainter painter(&writer);
        const QRectF paper(0.0, 0.0, writer.width(), writer.height());
        for (int i = 0; i < document.pageCount() && !stream.failed(); ++i) {
            if (i > 0) {
                writer.newPage();
            }
            paintPage(document, i, painter, paper);
        }
        painter.end();
    }
    stream.finish({document.title(), options.author, options.subject, options.creator});
}

}  // namespace

QByteArray pdfBytes(const Document& document, const PdfOptions& options)
{
    QByteArray bytes;
    writePdf(document, options, [&bytes](const QByteArray& piece) { bytes += piece; });
    return bytes;
}

void exportToPdf(const Document& document, const QString& path, const PdfOptions& options)
{
    AtomicFileWriter file(path);
    writePdf(document, options, [&file](const QByteArray& piece) { file.write(piece); });
    file.commit();
}

}  // namespace report
