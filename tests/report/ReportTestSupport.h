#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "db/ClientDataSet.h"
#include "report/Document.h"
#include "report/Template.h"

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace reporttest {

// An open in-memory dataset with one text field and a row per text, in order.
std::unique_ptr<db::ClientDataSet> textTable(const QString& name, const QString& field,
                                             const QStringList& rows);

// The items of a page named `name`, in painting order.
std::vector<report::TextItem> textItems(const report::Document& document, int page,
                                        const QString& name);
// The data-band memo printed for `line`, on whichever page holds its first part.
struct Found {
    int page = -1;
    std::optional<report::TextItem> item;
};
Found findLine(const report::Document& document, const QString& name, int line);

// Runs a command-line tool and answers its standard output; the test fails
// when it cannot run or exits with an error.
QString runTool(const QString& program, const QStringList& arguments);
// Page `page` (from 1) of a PDF file rendered at `dpi` by pdftoppm.
QImage renderPdfPage(const QString& pdfPath, int page, int dpi);

// The error report's shape: Letter paper with 10 mm margins, a page header
// with the company's logo from a blob field, its name, tax number, title and
// definition lines and the page, date and time; two data bands, over the
// local messages and the server's, that grow, split and highlight odd lines
// in light grey; a page footer with the program and user variables.
report::ReportTemplate errorReportTemplate();

// The datasets that template reads, filled with a small fixture.
struct ErrorReportData {
    ErrorReportData(const QStringList& localMessages, const QStringList& serverMessages);
    std::unique_ptr<db::ClientDataSet> local;    // "CdsRptErrores": TXT_ERRO
    std::unique_ptr<db::ClientDataSet> server;   // "QryGnDloge": TXT_ERRO
    std::unique_ptr<db::ClientDataSet> company;  // "QryGnEmpre": one company with a logo
};

// A BMP logo: a solid blue block of 120 x 75 pixels.
QByteArray logoBmp();

}  // namespace reporttest
