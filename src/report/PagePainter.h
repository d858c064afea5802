#pragma once

class QPainter;
class QRectF;

namespace report {

class Document;

// Draws page `index` of the document so that the whole sheet, margins
// included, fills `paper` (painter coordinates); nothing outside it is
// touched and the painter's state is restored afterwards. The paper itself
// is not filled. Raises rtl::EListError for a page that does not exist.
void paintPage(const Document& document, int index, QPainter& painter, const QRectF& paper);

}  // namespace report
