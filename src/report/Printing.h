#pragma once

class QPrinter;

namespace report {

class Document;

// Prints the document on `printer` at the document's paper, as a job named
// after its title: the pages of the printer's page range (1-based, clipped
// to the document), or all of them. Raises rtl::EInOutError in Spanish when
// the printer cannot start the job.
void printDocument(const Document& document, QPrinter& printer);

}  // namespace report
